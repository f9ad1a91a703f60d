// Program entry: everything happens in the start-up order of startup_main.
#include "app/startup.h"

int main(int argc, char** argv) { return startup_main(argc, argv); }

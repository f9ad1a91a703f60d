// Program entry. The full start-up order lives in machine/startup.cpp.
#include "machine/startup.h"

int main(int argc, char** argv) { return startup_main(argc, argv); }

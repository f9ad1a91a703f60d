// Program start-up: SDL, folders, log, window, guest machine, input, launcher,
// then the game run or the test scene. Returns the process exit code.
#pragma once
int startup_main(int argc, char** argv);

// PLARK, the voting door: started by the BBS for one caller on one node.
#include "door/door_app.h"

int main(int argc, char** argv) { door::RunDoor(argc, argv); }

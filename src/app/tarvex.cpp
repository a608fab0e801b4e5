// tarvex: the FTP server with its administration window.

#include "app/WindowProgram.h"

int main(int argc, char* argv[])
{
    return RunWindowProgram(argc, argv);
}

#include "driver/command_line.h"

int main(int argc, char** argv) {
    return vornakest_main(argc, argv);
}

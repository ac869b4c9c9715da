#include "app/Application.h"

int main(int argc, char **argv)
{
    return typoscope::runTyposcope(argc, argv);
}

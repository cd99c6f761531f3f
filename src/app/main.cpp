// The launcher: everything lives in the kolvaro_app library so that the tests link the same code.
#include "app/window/main_app.hpp"

int main(int argc, char** argv) {
    return kolvaro::app::main(argc, argv);
}

// The desktop program: the main window and its UI loop, until the window closes.
#include "interfaz_tramelio/escritorio.h"

int main(int argc, char** argv) { interfaz_tramelio::ejecutar_escritorio(argc, argv); }

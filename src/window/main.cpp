// The program: the application object, the error box as the one error report,
// and the game window, until the window is closed.

#include "Application.h"
#include "Voru01.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    SetErrorReporter(MessageBoxReporter());
    TForm1 form1;
    form1.show();
    return app.exec();
}

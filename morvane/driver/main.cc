// The converter program: converts INI files by an XML conversion scheme.
#include "morvane/driver/converter.h"
#include "morvane/platform/console.h"

int main(int argc, char* argv[]) {
    // No locale is set up: names are folded and classified by the program's own code page
    // 1251 tables, and the console writer alone decides how text leaves the program.
    morvane::InitConsole();
    return morvane::RunConverter(argc, argv, morvane::DriverContext::FromSystem());
}

// Fuzz target for the scheme loader: any bytes as a scheme, loaded with and without regular-
// expression section names (the second pass in strict mode), then every job run against a
// small image. Loading may reject the input only with its documented errors; running may
// raise only std::regex_error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>

#include "morvane/ini/ini_reader.h"
#include "morvane/patterns/condition.h"
#include "morvane/platform/console.h"
#include "morvane/platform/warnings.h"
#include "morvane/scheme/scheme_parser.h"
#include "morvane/xml/xml_buffer.h"

namespace morvane {

namespace {

int FuzzOneInput(const std::uint8_t* data, std::size_t size) {
    const ConsoleCapture quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Each pass in strict mode as well, so the strict checks of loader and actions run too.
    for (bool regex : {false, true}) {
        const WarningScope warnings(regex);
        std::vector<ConversionJob> jobs;
        try {
            SchemaParser parser(regex);
            jobs = LoadSchemeFromBuffer(xml::MemoryBuffer(input), "fuzz.xml", parser);
        } catch (const ParserError&) {
            continue;
        } catch (const std::runtime_error&) {
            continue;
        }
        for (ConversionJob& job : jobs) {
            ParseIniText(*job.image, "[General]\nVersion=4\nMode=on\n[Data1]\nKey=10\n");
            try {
                job.actions.Run(*job.image);
            } catch (const std::regex_error&) {
            }
            // The actions made again for files that hold texts otherwise: UTF-8 (with Cyrillic
            // names) and code page 1252.
            for (const auto page : {CodePage::k1251, CodePage::k1252}) {
                IniFileImage image;
                ParseIniText(image,
                             page == CodePage::k1251
                                 ? "[General]\nVersion=4\n[\xD0\xA0\xD0\xB0\xD0\xB7]\nKey=10\n"
                                 : "[General]\nVersion=4\n[Data1]\nKey=10\n",
                             page);
                UseActionsFor(job, image.Encoding());
                try {
                    job.actions.Run(image);
                } catch (const std::regex_error&) {
                }
            }
        }
    }
    return 0;
}

}  // namespace

}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return morvane::FuzzOneInput(data, size);
}

// ConversionJob: one INI file to convert, as the scheme loader hands it to the driver.
//
// The loader fills `file`, `outputFile` and `actions`; the driver's path resolution fills the
// three paths; the run reads the input into `image`, runs `actions` on it and writes it out.
// A job is a plain value that one thread uses at a time; its actions are shared with the
// loader's copy of the list (see action_executor.h).
#ifndef MORVANE_SCHEME_CONVERSION_JOB_H_
#define MORVANE_SCHEME_CONVERSION_JOB_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "morvane/actions/action_executor.h"
#include "morvane/ini/ini_file_image.h"

namespace morvane {

class SchemeSource;

struct ConversionJob {
    // The input INI specification and the output file as the scheme (or the command line)
    // wrote them; unset when not given.
    std::optional<std::string> file;
    std::optional<std::string> outputFile;

    // Filled by the path resolution: the file to read, the file to write, and where the
    // unconverted file is kept.
    std::string inputPath;
    std::string outputPath;
    std::string backupPath;

    // The image of the file; never null. Held by pointer so that jobs can be moved.
    std::unique_ptr<IniFileImage> image = std::make_unique<IniFileImage>();

    // The section actions, in scheme order, with the scheme's texts as the scheme holds them.
    ActionExecutorContainer actions;

    // The scheme the actions come from and the job's place among its file entries, so that
    // the actions can be made again for a file in another encoding (UseActionsFor); none for
    // a job that no scheme made.
    std::shared_ptr<SchemeSource> scheme;
    std::size_t schemeEntry = 0;
};

// Gives `job` the actions of its scheme for a file in `encoding` when the scheme holds its
// texts in another form (see scheme_source.h); otherwise leaves them as they are.
void UseActionsFor(ConversionJob& job, const TextEncoding& encoding);

}  // namespace morvane

#endif  // MORVANE_SCHEME_CONVERSION_JOB_H_

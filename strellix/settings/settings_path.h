// Where settings.ini is.
//
// Thread safety: any thread may call these; set the override before other threads start.
#ifndef STRELLIX_SETTINGS_SETTINGS_PATH_H_
#define STRELLIX_SETTINGS_SETTINGS_PATH_H_

#include <string>

namespace strellix {

// The full path of settings.ini: the file given to SetSettingsPathOverride, or else
// "settings.ini" in the folder of the program file.
std::string SettingsPath();

// Makes SettingsPath return `path` (a front end's --settings FILE option); a relative path
// is taken against the current directory at the time of this call. An empty path removes
// the override.
void SetSettingsPathOverride(const std::string& path);

}  // namespace strellix

#endif  // STRELLIX_SETTINGS_SETTINGS_PATH_H_

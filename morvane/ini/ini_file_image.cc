#include "morvane/ini/ini_file_image.h"

#include <algorithm>

#include "morvane/platform/cp1251.h"

static_assert(sizeof(void*) > 4 || sizeof(CParameterImage) <= 24,
              "a parameter stays a few words: a million of them cost about a file's size");
static_assert(sizeof(void*) == 4 || sizeof(CParameterImage) <= 32,
              "a parameter stays a few words: a million of them cost about a file's size");

namespace {

bool SameName(const CParameterImage& parameter, std::string_view name) {
    return morvane::EqualsIgnoreCase1251(parameter.Name(), name);
}

}  // namespace

CParameterImage& CIniParametersImaging::AddParameter(const CParameterImage& parameter) {
    return parameters.emplace_back(parameter);
}

std::vector<CParameterImage*> CIniParametersImaging::FindParameters(std::string_view name) {
    std::vector<CParameterImage*> found;
    for (CParameterImage& parameter : parameters) {
        if (SameName(parameter, name)) found.push_back(&parameter);
    }
    return found;
}

std::vector<const CParameterImage*> CIniParametersImaging::FindParameters(
    std::string_view name) const {
    std::vector<const CParameterImage*> found;
    for (const CParameterImage& parameter : parameters) {
        if (SameName(parameter, name)) found.push_back(&parameter);
    }
    return found;
}

const CParameterImage* CIniParametersImaging::FindParameter(std::string_view name) const {
    for (const CParameterImage& parameter : parameters) {
        if (SameName(parameter, name)) return &parameter;
    }
    return nullptr;
}

std::size_t CIniParametersImaging::RemoveParameters(std::string_view name) {
    return std::erase_if(
        parameters, [name](const CParameterImage& parameter) { return SameName(parameter, name); });
}

CParameterImage& CIniParametersImaging::RenameParameter(CParameterImage* where,
                                                        std::string_view newName) {
    const auto at = parameters.begin() + (where - parameters.data());
    where->SetName(newName);
    std::rotate(at, at + 1, parameters.end());
    return parameters.back();
}

std::size_t CIniParametersImaging::RenameParameters(std::string_view name,
                                                    std::string_view newName) {
    // Filing each anew after all others, one after the other, keeps their order among
    // themselves and puts them all at the end.
    const auto renamed = std::stable_partition(
        parameters.begin(), parameters.end(),
        [name](const CParameterImage& parameter) { return !SameName(parameter, name); });
    for (auto it = renamed; it != parameters.end(); ++it) it->SetName(newName);
    return static_cast<std::size_t>(parameters.end() - renamed);
}

std::vector<const CParameterImage*> CIniParametersImaging::ParametersById() const {
    std::vector<const CParameterImage*> ordered;
    ordered.reserve(parameters.size());
    for (const CParameterImage& parameter : parameters) ordered.push_back(&parameter);
    const auto byId = [](const CParameterImage* a, const CParameterImage* b) {
        return a->id < b->id;
    };
    // Stable, so equal ids (copies of one parameter) keep the filing order. Most sections are
    // already in order (nothing was renamed or copied into them).
    if (!std::is_sorted(ordered.begin(), ordered.end(), byId)) {
        std::stable_sort(ordered.begin(), ordered.end(), byId);
    }
    return ordered;
}

std::string_view CIniFileImage::AdoptText(morvane::FileBytes bytes) {
    return files_.emplace_back(std::move(bytes)).View();
}

std::string_view CIniFileImage::KeepText(std::string_view text) {
    if (text.empty()) return {};
    return texts_.emplace_back(text);
}

std::uint32_t CIniFileImage::AddComments(CommentLines lines) {
    if (lines.empty()) return 0;
    commentGroups_.push_back(std::move(lines));
    return static_cast<std::uint32_t>(commentGroups_.size() - 1);
}

const CIniFileImage::CommentLines& CIniFileImage::CommentsOf(
    const CParameterImage& parameter) const {
    return parameter.comments < commentGroups_.size() ? commentGroups_[parameter.comments]
                                                      : commentGroups_.front();
}

CIniSectionsImaging* CIniFileImage::FindSection(std::string_view name) {
    const auto found = sections.find(name);
    return found == sections.end() ? nullptr : found->second.get();
}

const CIniSectionsImaging* CIniFileImage::FindSection(std::string_view name) const {
    const auto found = sections.find(name);
    return found == sections.end() ? nullptr : found->second.get();
}

CIniSectionsImaging* CIniFileImage::AddSection(std::string name,
                                               std::vector<std::string> comments) {
    const auto place = sections.lower_bound(name);
    if (place != sections.end() && !sections.key_comp()(name, place->first)) return nullptr;
    auto section = std::make_unique<CIniSectionsImaging>(TakeId(), name, std::move(comments));
    return sections.emplace_hint(place, std::move(name), std::move(section))->second.get();
}

bool CIniFileImage::RemoveSection(std::string_view name) {
    const auto found = sections.find(name);
    if (found == sections.end()) return false;
    sections.erase(found);
    return true;
}

bool CIniFileImage::RenameSection(std::string_view oldName, std::string newName) {
    const auto found = sections.find(oldName);
    if (found == sections.end() || sections.find(newName) != sections.end()) return false;
    auto node = sections.extract(found);
    node.mapped()->sectionImage.name = newName;
    node.key() = std::move(newName);
    sections.insert(std::move(node));
    return true;
}

std::vector<const CIniSectionsImaging*> CIniFileImage::SectionsById() const {
    std::vector<const CIniSectionsImaging*> ordered;
    ordered.reserve(sections.size());
    for (const auto& entry : sections) ordered.push_back(entry.second.get());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return a->sectionImage.id < b->sectionImage.id; });
    return ordered;
}

#include "morvane/ini/ini_file_image.h"

#include <algorithm>

CParameterImage& CIniParametersImaging::AddParameter(std::unique_ptr<CParameterImage> parameter) {
    CParameterImage& filed = *parameter;
    // A multimap inserts after the elements of an equal key, which keeps the insertion order.
    parameters.emplace(filed.name, std::move(parameter));
    return filed;
}

CIniParametersImaging::Range CIniParametersImaging::FindParameters(std::string_view name) {
    return parameters.equal_range(name);
}

CIniParametersImaging::ConstRange CIniParametersImaging::FindParameters(
    std::string_view name) const {
    return parameters.equal_range(name);
}

std::size_t CIniParametersImaging::RemoveParameters(std::string_view name) {
    const Range range = parameters.equal_range(name);
    const auto count = static_cast<std::size_t>(std::distance(range.first, range.second));
    parameters.erase(range.first, range.second);
    return count;
}

CIniParametersImaging::Parameters::iterator CIniParametersImaging::RenameParameter(
    Parameters::iterator where, std::string newName) {
    auto node = parameters.extract(where);
    node.mapped()->name = newName;
    node.key() = std::move(newName);
    return parameters.insert(std::move(node));
}

std::vector<const CParameterImage*> CIniParametersImaging::ParametersById() const {
    std::vector<const CParameterImage*> ordered;
    ordered.reserve(parameters.size());
    for (const auto& entry : parameters) ordered.push_back(entry.second.get());
    // Stable, so equal ids (copies of one parameter) keep the multimap order.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const CParameterImage* a, const CParameterImage* b) { return a->id < b->id; });
    return ordered;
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

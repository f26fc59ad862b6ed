/*
 * Holds an INI file in memory as sections of parameters whose names and values are views into
 * texts, and finds, renames, removes and lists them. AdoptText takes in a file's bytes and
 * AddSection ties each new section to the image; texts made later are kept beside the adopted
 * ones. Renaming moves parameters to the end of their section but leaves their ids alone, so the
 * ById lists can give the id order and CommentsOf can still find a parameter's comments. Sections
 * point back to the image and its parameter store, so the image must stay where it is while they
 * exist.
 */
#include "morvane/ini/ini_file_image.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "morvane/platform/cp1251.h"

namespace morvane {

// With 8-byte pointers the limit is 24 bytes. Two std::string_view members alone would usually
// take 32, so name and value cannot be stored as two full views.
static_assert(sizeof(ParameterImage) <= sizeof(void*) + 16,
              "a parameter stays a few words: a million of them cost about a file's size");

void ParameterImage::ThrowTooFar() {
    throw std::length_error("a parameter's name lies too far from its value");
}

void ParameterImage::SetName(std::string_view name) { Hold(name, Value(), HasValue()); }

void ParameterImage::SetValue(std::string_view value) { Hold(Name(), value, true); }

ParameterImage& IniParametersImaging::AddParameter(const ParameterImage& parameter) {
    // With room left the block stays, and so do pointers to its parameters. Growing moves them
    // all, so pointers and references taken earlier are void after it.
    if (parameters.size() < parameters.capacity()) return parameters.emplace_back(parameter);
    // A full section moves to a block from the heap side of its store (see ParameterStore::
    // AllocateOnHeap). `parameter` may be one of its own: the old block goes only at the end.
    Parameters grown(ParameterAllocator<ParameterImage>(parameters.get_allocator().Store(), true));
    grown.reserve(CapacityFor(parameters.size() + 1));
    grown.assign(parameters.begin(), parameters.end());
    grown.push_back(parameter);
    parameters = std::move(grown);
    return parameters.back();
}

// The pointers lead into the section's own array, in filing order; adding, removing or renaming
// parameters can make them stale or point them at others.
std::vector<ParameterImage*> IniParametersImaging::FindParameters(std::string_view name) {
    std::vector<ParameterImage*> found;
    const NameFolding folding = Folding();
    for (ParameterImage& parameter : parameters) {
        if (parameter.HasName(name, folding)) found.push_back(&parameter);
    }
    return found;
}

std::vector<const ParameterImage*> IniParametersImaging::FindParameters(
    std::string_view name) const {
    std::vector<const ParameterImage*> found;
    const NameFolding folding = Folding();
    for (const ParameterImage& parameter : parameters) {
        if (parameter.HasName(name, folding)) found.push_back(&parameter);
    }
    return found;
}

const ParameterImage* IniParametersImaging::FindParameter(std::string_view name) const {
    const NameFolding folding = Folding();
    for (const ParameterImage& parameter : parameters) {
        if (parameter.HasName(name, folding)) return &parameter;
    }
    return nullptr;
}

std::size_t IniParametersImaging::RemoveParameters(std::string_view name) {
    const NameFolding folding = Folding();
    return std::erase_if(parameters, [name, folding](const ParameterImage& parameter) {
        return parameter.HasName(name, folding);
    });
}

// A parameter is removed, and counted, once however many of the names it matches; an empty list
// removes nothing.
std::size_t IniParametersImaging::RemoveParameters(const std::vector<std::string>& names) {
    if (names.size() == 1) return RemoveParameters(names.front());
    const NameFolding folding = Folding();
    return std::erase_if(parameters, [&names, folding](const ParameterImage& parameter) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return parameter.HasName(name, folding);
        });
    });
}

void IniParametersImaging::SetName(ParameterImage& parameter, std::string_view name) {
    if (image_ != nullptr) {
        image_->SetName(parameter, name);
    } else {
        parameter.SetName(name);
    }
}

// `where` must point into this section. Renaming A to D in [A, B, C] gives [B, C, D]: the rotation
// shifts the later parameters down by one, so `where` may then point at another one.
ParameterImage& IniParametersImaging::RenameParameter(ParameterImage* where,
                                                      std::string_view newName) {
    const auto at = parameters.begin() + (where - parameters.data());
    SetName(*where, newName);
    std::rotate(at, at + 1, parameters.end());
    return parameters.back();
}

// Renaming A to C in [A=1, B=2, a=3] gives [B=2, C=1, C=3] and returns 2. The partition must come
// first, as it picks the parameters by their old name.
std::size_t IniParametersImaging::RenameParameters(std::string_view name,
                                                   std::string_view newName) {
    // Filing each anew after all others, one after the other, keeps their order among
    // themselves and puts them all at the end.
    const auto renamed =
        std::stable_partition(parameters.begin(), parameters.end(),
                              [name, folding = Folding()](const ParameterImage& parameter) {
                                  return !parameter.HasName(name, folding);
                              });
    for (auto it = renamed; it != parameters.end(); ++it) SetName(*it, newName);
    return static_cast<std::size_t>(parameters.end() - renamed);
}

NameFolding IniParametersImaging::Folding() const {
    return image_ != nullptr ? image_->Folding() : NameFolding::kCp1251;
}

// A map's ordering is fixed when it is built, so a new folding needs a new map, and that is
// possible just while there are no sections. Call this before the first AddSection; later the map
// keeps its order.
void IniFileImage::SetEncoding(const TextEncoding& encoding) {
    encoding_ = encoding;
    if (sections.empty()) sections = Sections(CaseInsensitiveLess{encoding.Folding()});
}

bool IniParametersImaging::InIdOrder() const {
    return std::is_sorted(
        parameters.begin(), parameters.end(),
        [](const ParameterImage& a, const ParameterImage& b) { return a.id < b.id; });
}

std::vector<const ParameterImage*> IniParametersImaging::ParametersById() const {
    std::vector<const ParameterImage*> ordered;
    ordered.reserve(parameters.size());
    for (const ParameterImage& parameter : parameters) ordered.push_back(&parameter);
    const auto byId = [](const ParameterImage* a, const ParameterImage* b) {
        return a->id < b->id;
    };
    // Stable, so equal ids (copies of one parameter) keep the filing order. Most sections are
    // in order up to the few parameters renamed or copied into them, which were filed last:
    // only those are sorted, then merged into the rest (which keeps it stable).
    const auto unsorted = std::is_sorted_until(ordered.begin(), ordered.end(), byId);
    // Ids 1, 4, 5, 2 are split before the 2; the tail is sorted and merged in, giving 1, 2, 4, 5.
    if (unsorted != ordered.end()) {
        std::stable_sort(unsorted, ordered.end(), byId);
        std::inplace_merge(ordered.begin(), unsorted, ordered.end(), byId);
    }
    return ordered;
}

IniFileImage::~IniFileImage() {
    // The sections go now; none of their storage is asked for again.
    parameterStore_.StopReuse();
}

std::string_view IniFileImage::AdoptText(FileBytes bytes) {
    // Room is made before the bytes are stored, so the push_back below cannot fail and leave a
    // file in files_ without its view in adopted_. The view is taken from the stored bytes, not
    // from the argument.
    adopted_.reserve(adopted_.size() + 1);
    const std::string_view view = files_.emplace_back(std::move(bytes)).View();
    adopted_.push_back(view);
    return view;
}

bool IniFileImage::SourcesUnchanged() const {
    return std::all_of(files_.begin(), files_.end(),
                       [](const FileBytes& file) { return file.Unchanged(); });
}

std::string_view IniFileImage::KeepText(std::string_view text) {
    if (text.empty()) return {};
    // An action that gives every section the same name and value keeps them in turn: the
    // last two texts are reused, so that it keeps them once rather than once per section.
    for (std::size_t back = 1; back <= 2 && back <= texts_.size(); ++back) {
        // With "Port" and "80" kept in turn, the next "Port" matches at back 2 and the next "80"
        // at back 1, so neither is stored again.
        const std::string& kept = texts_[texts_.size() - back];
        if (kept == text) return kept;
    }
    return texts_.emplace_back(text);
}

// Name and value kept in one text: they lie near each other.
ParameterImage IniFileImage::KeepTogether(std::int32_t id, std::string_view name,
                                          std::string_view value) {
    std::string joined;
    joined.reserve(name.size() + value.size());
    joined.append(name).append(value);
    const std::string_view kept = texts_.emplace_back(std::move(joined));
    // "Port" and "80" are kept as "Port80" and split again at 4. The parameter counts as having a
    // value even when that value is empty.
    return ParameterImage(id, kept.substr(0, name.size()), kept.substr(name.size()), true);
}

void IniFileImage::SetValueCopy(ParameterImage& parameter, std::string_view value) {
    parameter = KeepTogether(parameter.id, parameter.Name(), value);
}

// The id stays, so the parameter keeps its comments and its place in ParametersById; a parameter
// without a value stays without one.
void IniFileImage::SetName(ParameterImage& parameter, std::string_view name) {
    parameter = MakeParameter(parameter.id, name, parameter.Value(), parameter.HasValue());
}

void IniFileImage::SetValue(ParameterImage& parameter, std::string_view value) {
    parameter = MakeParameter(parameter.id, parameter.Name(), value, true);
}

namespace {

constexpr auto kById = [](const auto& entry, std::int32_t id) { return entry.first < id; };

}  // namespace

// commentsById_ is kept sorted by id, with one entry per id and no empty lists. With entries 3 and
// 7, id 9 is appended without a search, id 5 goes in before 7, and id 7 is replaced, or erased
// when `lines` is empty.
void IniFileImage::SetComments(std::int32_t id, CommentLines lines) {
    auto place = commentsById_.end();
    if (!commentsById_.empty() && commentsById_.back().first >= id) {
        place = std::lower_bound(commentsById_.begin(), commentsById_.end(), id, kById);
        if (place != commentsById_.end() && place->first == id) {
            if (lines.empty()) {
                commentsById_.erase(place);
            } else {
                place->second = std::move(lines);
            }
            return;
        }
    }
    if (!lines.empty()) commentsById_.emplace(place, id, std::move(lines));
}

// Parameters with equal ids share their comments. The reference may lead into commentsById_, so it
// must not be used after a later SetComments.
const IniFileImage::CommentLines& IniFileImage::CommentsOf(const ParameterImage& parameter) const {
    static const CommentLines kNone;
    const auto found =
        std::lower_bound(commentsById_.begin(), commentsById_.end(), parameter.id, kById);
    return found != commentsById_.end() && found->first == parameter.id ? found->second : kNone;
}

IniSectionsImaging* IniFileImage::FindSection(std::string_view name) {
    const auto found = sections.find(name);
    return found == sections.end() ? nullptr : found->second.get();
}

const IniSectionsImaging* IniFileImage::FindSection(std::string_view name) const {
    const auto found = sections.find(name);
    return found == sections.end() ? nullptr : found->second.get();
}

IniSectionsImaging* IniFileImage::AddSection(std::string name, std::vector<std::string> comments) {
    const auto place = sections.lower_bound(name);
    // lower_bound finds the first name not before `name`; if `name` is not before it either, the
    // two are equal. A duplicate returns null before an id is taken.
    if (place != sections.end() && !sections.key_comp()(name, place->first)) return nullptr;
    auto section = std::make_unique<IniSectionsImaging>(TakeId(), name, std::move(comments));
    // Folding and SetName of the section go through this pointer; without it they would fall back
    // to code page 1251 and to the parameter's own SetName.
    section->image_ = this;
    section->parameters =
        IniParametersImaging::Parameters(ParameterAllocator<ParameterImage>(&parameterStore_));
    return sections.emplace_hint(place, std::move(name), std::move(section))->second.get();
}

bool IniFileImage::RemoveSection(std::string_view name) {
    const auto found = sections.find(name);
    if (found == sections.end()) return false;
    sections.erase(found);
    return true;
}

// Fails when the old name is missing or the new one is taken. The check also finds the section
// itself, so a change of letter case that the folding ignores returns false.
bool IniFileImage::RenameSection(std::string_view oldName, std::string newName) {
    const auto found = sections.find(oldName);
    if (found == sections.end() || sections.find(newName) != sections.end()) return false;
    // A key inside a map cannot be changed, so the node is taken out, renamed and put back. The
    // section object stays the same one, and pointers to it remain valid.
    auto node = sections.extract(found);
    node.mapped()->sectionImage.name = newName;
    node.key() = std::move(newName);
    sections.insert(std::move(node));
    return true;
}

std::vector<const IniSectionsImaging*> IniFileImage::SectionsById() const {
    std::vector<const IniSectionsImaging*> ordered;
    ordered.reserve(sections.size());
    for (const auto& entry : sections) ordered.push_back(entry.second.get());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto* a, const auto* b) { return a->sectionImage.id < b->sectionImage.id; });
    return ordered;
}

// In an adopted text "  Port=1" the name starts at offset 2, and stepping back over spaces and
// tabs gives the two blanks. The test against `first` comes before the read, so no byte ahead of
// the text is touched.
std::string_view IniFileImage::IndentOf(const ParameterImage& parameter) const {
    const std::string_view name = parameter.Name();
    const std::string_view bytes = AdoptedBytesOf(name);
    if (bytes.empty()) return {};
    const char* const first = bytes.data();
    const char* begin = name.data();
    while (begin > first && (begin[-1] == ' ' || begin[-1] == '\t')) --begin;
    return {begin, static_cast<std::size_t>(name.data() - begin)};
}

// Gives the line as it stands in the adopted text, without its line end, or nothing when it has no
// indent or its value is no longer the one that stood there. "  Port =80\r\n" gives "  Port =80".
std::string_view IniFileImage::IndentedLineOf(const ParameterImage& parameter) const {
    const std::string_view indent = IndentOf(parameter);
    if (indent.empty()) return {};
    const std::string_view name = parameter.Name();
    const std::string_view bytes = AdoptedBytesOf(name);
    const char* const last = bytes.data() + bytes.size();
    const char* end = name.data() + name.size();
    if (!parameter.HasValue()) {
        // The name was the whole line, trimmed.
        while (end < last && (*end == ' ' || *end == '\t')) ++end;
        return {indent.data(), static_cast<std::size_t>(end - indent.data())};
    }
    // The value must still be the rest of the same line: blanks and the '=' stand between.
    const std::string_view value = parameter.Value();
    while (end < last && (*end == ' ' || *end == '\t')) ++end;
    // A value replaced by a text kept elsewhere does not start right after the '=', so the old
    // line is not given out for it. The test for the end comes first because `last` must not be
    // read.
    if (end == last || *end != '=' || value.data() != end + 1) return {};
    const char* const lineEnd = value.data() + value.size();
    // A value that stops short of the line end is not the whole rest of the line, so the line
    // cannot stand for the parameter.
    if (lineEnd != last && *lineEnd != '\n' && *lineEnd != '\r') return {};
    return {indent.data(), static_cast<std::size_t>(lineEnd - indent.data())};
}

}  // namespace morvane

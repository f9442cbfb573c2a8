// larkmoor-l10n-generator --out DIR messages_en.json [messages_xx.json ...]
//
// Checks the message catalogues (the first is the reference) and writes the
// C++ sources made from them into DIR. Any fault in a catalogue is printed
// and fails the run, so it fails the build; nothing is written then.

#include "app/l10n/generator/catalogue_file.h"
#include "app/l10n/generator/code_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

namespace {

// Reads bytes unchanged, so that comparing contents is exact. An empty file succeeds with empty
// content; one that cannot be opened gives false.
bool readFile(const std::string &path, std::string &content)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return static_cast<bool>(in);
}

// Unchanged files keep their time, so nothing that includes them rebuilds.
bool writeIfChanged(const std::string &path, const std::string &content)
{
    std::string current;
    // A missing or unreadable file counts as changed and is written.
    if (readFile(path, current) && current == content)
        return true;
    // The text goes to a neighbouring file first, so a failed write leaves the old one whole.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        // Flushing brings out errors such as a full disk before the rename; the end of this block
        // closes the stream.
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Status 2 marks a wrong command line, 1 a fault in catalogues or output.
int usage()
{
    std::cerr << "usage: larkmoor-l10n-generator --out DIR messages_en.json [messages_xx.json ...]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string outDir;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A last "--out" with no directory after it is taken as an input.
        if (arg == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else
            inputs.push_back(arg);
    }
    if (outDir.empty() || inputs.empty())
        return usage();

    std::vector<std::string> errors;
    std::optional<msgcat::Catalogue> reference;
    std::vector<msgcat::Catalogue> translations;
    std::set<std::string> locales;
    for (const std::string &path : inputs) {
        // Compares addresses, so it holds for the first element alone, even if the same path is
        // given twice.
        const bool isReference = &path == &inputs.front();
        // Translations are checked against the reference, so without one there is nothing more to
        // check; its errors are already noted.
        if (!isReference && !reference)
            break;
        std::string content;
        if (!readFile(path, content)) {
            errors.push_back(path + ": cannot be read");
            continue;
        }
        const std::string locale = msgcat::localeOfFileName(path);
        // A repeated locale is refused because both files would yield the same output name and
        // namespace.
        if (locale.empty() || !locales.insert(locale).second) {
            errors.push_back(path + ": a catalogue is named messages_<locale>.json, one file per locale");
            continue;
        }
        msgcat::ReadResult result = isReference ? msgcat::readReference(content, path)
                                                : msgcat::readTranslation(content, path, *reference);
        // Errors gather over the inputs, so one run can report faults in several catalogues.
        errors.insert(errors.end(), result.errors.begin(), result.errors.end());
        if (!result.catalogue)
            continue;
        if (isReference)
            reference = std::move(result.catalogue);
        else
            translations.push_back(std::move(*result.catalogue));
    }

    if (!errors.empty() || !reference) {
        // With 45 errors, 40 are printed, followed by "... and 5 more".
        const std::size_t shown = std::min<std::size_t>(errors.size(), 40);
        for (std::size_t i = 0; i < shown; ++i)
            std::cerr << errors[i] << '\n';
        if (errors.size() > shown)
            std::cerr << "... and " << errors.size() - shown << " more\n";
        return 1;
    }
    for (const msgcat::GeneratedFile &file : msgcat::generateSources(*reference, translations)) {
        // Files replaced before a failure stay; the next run skips those that already match.
        if (!writeIfChanged(outDir + '/' + file.name, file.content)) {
            std::cerr << outDir << '/' << file.name << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}

#include "ui/ProjectSettings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "generator/ProjectIni.h"

namespace morvane {

namespace {

std::vector<Text> TextsOf(const std::vector<std::string>& utf8) {
    std::vector<Text> texts;
    texts.reserve(utf8.size());
    for (const std::string& item : utf8) texts.push_back(Utf8ToText(item));
    return texts;
}

std::string Number(int n) { return std::to_string(n); }

}  // namespace

SettingsFileRead ReadSettingsFileFromDisk(const Text& path) {
    SettingsFileRead read;
    const std::filesystem::path file(std::u16string(path.begin(), path.end()));
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return read;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        read.State = SettingsFileRead::Result::Unreadable;
        read.Cause = Utf8ToText(std::strerror(errno));
        return read;
    }
    read.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        read.State = SettingsFileRead::Result::Unreadable;
        read.Cause = u"read error";
        return read;
    }
    read.State = SettingsFileRead::Result::Read;
    return read;
}

Text WriteSettingsFileToDisk(const Text& path, const std::string& bytes) {
    const std::filesystem::path file(std::u16string(path.begin(), path.end()));
    std::filesystem::path fresh = file;
    fresh += ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        if (!out) return Utf8ToText(std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(fresh, ignored);
            return u"write error";
        }
    }
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        return Utf8ToText(ec.message());
    }
    return {};
}

PrefixListInput ParsePrefixListInput(const Text& text) {
    PrefixListInput input;
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const auto trimmed = [&](Text item) {
        while (!item.empty() && blank(item.front())) item.erase(0, 1);
        while (!item.empty() && blank(item.back())) item.pop_back();
        return item;
    };
    if (trimmed(text).empty()) return input;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(u',', start);
        const Text item = trimmed(text.substr(start, comma == Text::npos ? Text::npos : comma - start));
        if (item.empty()) {
            input.Problem = u"an empty prefix in the list";
            input.Prefixes.clear();
            return input;
        }
        input.Prefixes.push_back(item);
        if (comma == Text::npos) break;
        start = comma + 1;
    }
    return input;
}

Text PrefixListText(const std::vector<Text>& prefixes) {
    Text text;
    for (const Text& prefix : prefixes) text += (text.empty() ? u"" : u", ") + prefix;
    return text;
}

Text SavePrefixesFor(const Text& databasePath, const std::vector<Text>& tablePrefixes,
                     const std::vector<Text>& queryPrefixes, const SettingsFileReader& read,
                     const SettingsFileWriter& write) {
    const std::string iniPath = ProjectIniPathFor(TextToUtf8(databasePath));
    const Text path = Utf8ToText(iniPath);
    const SettingsFileRead file = read ? read(path) : ReadSettingsFileFromDisk(path);
    if (file.State == SettingsFileRead::Result::Unreadable) return path + u": cannot be read: " + file.Cause;
    if (file.State == SettingsFileRead::Result::Read) {
        const ProjectIniResult ini = ParseProjectIni(file.Bytes);
        if (!ini.Ok()) {
            return Utf8ToText(iniPath + ":" + Number(ini.ErrorLine) + ": " + ini.Error) +
                   u" (mend the file first: it is kept as it is)";
        }
    }
    std::vector<std::string> tables;
    std::vector<std::string> queries;
    for (const Text& prefix : tablePrefixes) tables.push_back(TextToUtf8(prefix));
    for (const Text& prefix : queryPrefixes) queries.push_back(TextToUtf8(prefix));
#ifdef _WIN32
    const char* const lineEnd = "\r\n";  // a new file in the form of the system's own
#else
    const char* const lineEnd = "\n";
#endif
    const std::string bytes = WithProjectIniPrefixes(file.Bytes, tables, queries, lineEnd);
    // What is saved must read back as given (a prefix that would start a comment does not).
    const ProjectIniResult check = ParseProjectIni(bytes);
    if (!check.Ok() || check.Settings.TablePrefixes != tables || check.Settings.QueryPrefixes != queries) {
        return u"a prefix with white space before ';' or '#' cannot be kept in " + path;
    }
    if (file.State == SettingsFileRead::Result::Missing && tables.empty() && queries.empty()) return {};
    const Text problem = write ? write(path, bytes) : WriteSettingsFileToDisk(path, bytes);
    return problem.empty() ? Text() : path + u": cannot be written: " + problem;
}

WindowRunSettings ProjectSettingsFor(const Text& databasePath, const SettingsFileReader& read) {
    WindowRunSettings settings;
    const std::string iniPath = ProjectIniPathFor(TextToUtf8(databasePath));
    const SettingsFileRead file = read ? read(Utf8ToText(iniPath)) : ReadSettingsFileFromDisk(Utf8ToText(iniPath));
    switch (file.State) {
    case SettingsFileRead::Result::Missing: return settings;
    case SettingsFileRead::Result::Unreadable:
        settings.Problem = Utf8ToText(iniPath) + u": cannot be read: " + file.Cause;
        return settings;
    case SettingsFileRead::Result::Read: break;
    }
    const ProjectIniResult ini = ParseProjectIni(file.Bytes);
    if (!ini.Ok()) {
        settings.Problem = Utf8ToText(iniPath + ":" + Number(ini.ErrorLine) + ": " + ini.Error);
        return settings;
    }
    for (const ProjectIniWarning& warning : ini.Warnings) {
        settings.Warnings.push_back(Utf8ToText(iniPath + ":" + Number(warning.Line) + ": warning: " + warning.Text));
    }
    settings.TablePrefixes = TextsOf(ini.Settings.TablePrefixes);
    settings.QueryPrefixes = TextsOf(ini.Settings.QueryPrefixes);
    return settings;
}

}  // namespace morvane

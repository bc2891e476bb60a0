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

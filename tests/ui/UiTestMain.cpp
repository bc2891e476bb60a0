// Runs one registered test class (named as the first argument) or all of them; "--suites"
// lists the classes, one a line.
#include <QApplication>
#include <QTest>

#include <cstdio>

#include "UiTestSupport.h"

// Runs the registered suites in turn under one QApplication and sums their failures. The exit code
// is 0 for none, 1 for some and 2 when no suite ran.
int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed; a value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--suites") {
        for (const auto& suite : morvane::uitest::Suites()) std::printf("%s\n", qPrintable(suite.Name));
        return 0;
    }
    QString only;
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // The name is removed because qExec would take it for a test function; an option here leaves
    // the filter empty.
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        only = args[1];
        args.removeAt(1);
    }
    int failures = 0;
    bool found = false;
    for (const auto& suite : morvane::uitest::Suites()) {
        if (!only.isEmpty() && suite.Name != only) continue;
        found = true;
        auto object = suite.Make();
        failures += QTest::qExec(object.get(), args);
    }
    if (!found) {
        std::fprintf(stderr, "no test class named %s\n", qPrintable(only));
        return 2;
    }
    return failures == 0 ? 0 : 1;
}

// Test helper: does one settings operation under the product key and prints the result.
//   registry_helper write SUBKEY PREFIX COUNT      writes PREFIX0..PREFIX<COUNT-1>, each holding its number
//   registry_helper get SUBKEY NAME                prints the value as text
//   registry_helper set SUBKEY NAME TEXT
//   registry_helper getprotected SUBKEY NAME
//   registry_helper setprotected SUBKEY NAME TEXT
// Exit code 0 on success, 1 when an operation failed, 2 on bad arguments.

#include <QCoreApplication>
#include <QTextStream>

#include "RegistryRoutines.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString& command = args.at(1);
    const RegistryRoutines settings(args.at(2));
    QTextStream out(stdout);

    if (command == u"write" && args.size() == 5) {
        const int count = args.at(4).toInt();
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            if (!settings.SetRegistryValue(args.at(3) + QString::number(i), QString::number(i)))
                ++failures;
        }
        out << failures << " failed\n";
        return failures == 0 ? 0 : 1;
    }
    if (command == u"get" && args.size() == 4) {
        out << settings.GetRegistryValue(args.at(3), QStringLiteral("<missing>")).toString();
        return 0;
    }
    if (command == u"set" && args.size() == 5)
        return settings.SetRegistryValue(args.at(3), args.at(4)) ? 0 : 1;
    if (command == u"getprotected" && args.size() == 4) {
        out << settings.GetProtectedRegistryValue(args.at(3));
        return 0;
    }
    if (command == u"setprotected" && args.size() == 5)
        return settings.SetProtectedRegistryValue(args.at(3), args.at(4)) ? 0 : 1;
    return 2;
}

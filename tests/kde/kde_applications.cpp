// Lists the applications KDE offers for a MIME type, in KDE's own order
// (its "Open With" and, first, what a double-click opens), as
// ktraderclient5 did for KDE Frameworks 5; Debian 13's KDE tools have no
// such command. The desktop check (scripts/desktop_check.sh) runs it.
//   kde_applications MIME_TYPE
#include <KApplicationTrader>
#include <KService>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kde_applications MIME_TYPE\n");
    return 2;
  }
  const QString type = QString::fromLocal8Bit(argv[1]);
  for (const KService::Ptr& service : KApplicationTrader::queryByMimeType(type))
    std::printf("%s\t%s\n", qPrintable(service->name()), qPrintable(service->entryPath()));
  return 0;
}

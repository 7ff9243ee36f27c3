/*
 * Sets Qt's application names through static setters, which need no application object, so main
 * can call this first.
 */
#include "ProgramNames.h"

#include <ProgramIdentity.h>

#include <QCoreApplication>

void SetProgramNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("VellmarkTechDownloader"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumo_Downloader"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
}

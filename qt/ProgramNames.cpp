/*
 * Gives Qt the names it builds the configuration folder from, so it must run before that folder is
 * asked for.
 */
#include "ProgramNames.h"

#include <ProgramIdentity.h>

#include <QCoreApplication>

void SetProgramNames()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kRegistryKey));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
}

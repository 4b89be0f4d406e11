#pragma once

#include <QIcon>
#include <QStringList>

// The freedesktop icon theme the program draws its icons from, the same on every desktop: set
// at start, its icons looked up by name, the missing ones told.
namespace IconTheme
{

constexpr const char *Name = "Adwaita";

// Makes `Name` the theme of every QIcon::fromTheme.
void use();
// The theme's icon; an empty icon when the theme lacks it.
QIcon icon(const QString &name);
// Of `names`, those the theme does not have.
QStringList missing(const QStringList &names);

} // namespace IconTheme

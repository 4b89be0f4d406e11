#pragma once

#include <QString>

// How an article's photo is found: PERCORSOFOTO holds the image file's full path, used unchanged.
// The program never copies, moves, renames or deletes image files; it only records where one lies.
namespace PercorsoFoto
{

// The kinds a photo may be given as, by the file name's extension in any case: JPG, JPEG, BMP.
bool estensioneAccettata(const QString &nomeFile);
// The filter of the picture dialog: every picture kind the program can read.
QString filtroImmagini();
// Hands the file to the program the desktop associates with it; the outcome is not checked.
void apri(const QString &percorso);

} // namespace PercorsoFoto

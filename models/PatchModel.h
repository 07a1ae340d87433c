// The patch model loader: a text file of bicubic patches (4 x 4 control points each) with
// colours and optional corner texture coordinates, read into a patch object that splits
// them into the quadrilaterals of a polygon object.
//
// File: whitespace-separated words and numbers; keywords in any letter case; a word that
// starts with "//" comments out the rest of its line.
//   notexture                     ignored
//   color r g b r g b             front and back colour of the patches that follow
//   bothcolor r g b               the same colour for both sides
//   shading / noshading           clear / set the no-shading texture flag
//   zeroopaque / zerotransparent  clear / set the colour-0-transparent texture flag
//   flash                         the next patch only flashes
//   texturepatch, singletexturepatch, singlebacktexturepatch: a patch, then four (u, v)
//   doubletexturepatch            a patch, then four (u, v) for the front and four for the back
//   any other word                a label, then a patch without texture coordinates
// A patch is 16 points of three floats, four rows of four. Colours keep the low 8 bits of
// each integer; before the first colour keyword the front is (220, 0, 220) and the back
// (220, 220, 0).
#pragma once

#include "models/ModelTables.h"

class Lights3D;
class PixmapTable;

// Reads the patches into a TexturePatches3D (with a pixmap table) or a ColorPatches3D made
// on a new patch vertex table, then splits every patch into 2^uExponent x 2^vExponent
// quadrilaterals of a TexturePolygons3D (texture depth drawOption) or ColorPolygons3D
// with room for patchCapacity x 2^uExponent x 2^vExponent polygons, made on the new model
// tables. Every coordinate read is multiplied by scale.
//
// patchTables gets the patch vertex table and the patch object (its normal and pair fields
// are set to none); the patch object owns the polygon object. Release patchTables before
// modelTables. The texture coordinates are kept with the patches and no image yet (ids 0):
// the quadrilaterals stay coloured until images are given with setPatchTexture.
//
// 1 on success, also when the file's content ends the reading early or the split fails
// (reported); 0 when a table or an object cannot be made (loadError 1) or the file cannot
// be opened (loadError 2).
int loadPatchModel(const char* fileName, int patchCapacity, int patchVertexCapacity, ModelTables& patchTables,
                   int uExponent, int vExponent, int vertexCapacity, int normalCapacity, int pairCapacity,
                   ModelTables& modelTables, float scale, PixmapTable* pixmapTable, int drawOption, Lights3D* lights,
                   int oneSided);

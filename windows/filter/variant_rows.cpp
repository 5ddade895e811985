/*
 * Builds a table of numbers: each setter wraps its number in a local VARIANT, and Set has
 * SafeArrayPutElement copy it into the array.
 */
#include "windows/filter/variant_rows.h"

#include <oleauto.h>

VariantRows::VariantRows(ULONG rows, ULONG columns) {
    // Bounds in the order a caller indexes: rows first.
    SAFEARRAYBOUND bounds[2] = {{rows, 0}, {columns, 0}};
    // Null on failure, which Set and the destructor check. Cells that are not set stay VT_EMPTY.
    array = SafeArrayCreate(VT_VARIANT, 2, bounds);
}

VariantRows::~VariantRows() {
    if (array) SafeArrayDestroy(array);
}

bool VariantRows::Set(ULONG row, ULONG column, VARIANT* value) {
    LONG indices[2] = {static_cast<LONG>(row), static_cast<LONG>(column)};
    return array && SUCCEEDED(SafeArrayPutElement(array, indices, value));
}

bool VariantRows::SetLong(ULONG row, ULONG column, LONG value) {
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_I4;
    cell.lVal = value;
    return Set(row, column, &cell);
}

bool VariantRows::SetDouble(ULONG row, ULONG column, double value) {
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_R8;
    cell.dblVal = value;
    return Set(row, column, &cell);
}

void VariantRows::Detach(VARIANT* out) {
    VariantInit(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    // Ownership has moved to out: the destructor now destroys nothing and Set returns false.
    array = nullptr;
}

// A table for automation callers: a two-dimensional SAFEARRAY of VARIANT,
// rows by columns, both counted from 0, as scripts index it (VBScript
// rows(i, j), JScript new VBArray(rows).getItem(i, j)). Owned until handed
// out by Detach; destroyed with the object otherwise.
#ifndef HARKWAVE_WINDOWS_FILTER_VARIANT_ROWS_H
#define HARKWAVE_WINDOWS_FILTER_VARIANT_ROWS_H

#include <windows.h>
#include <oaidl.h>

class VariantRows {
public:
    VariantRows(ULONG rows, ULONG columns);
    ~VariantRows();
    VariantRows(const VariantRows&) = delete;
    VariantRows& operator=(const VariantRows&) = delete;

    // False when the array could not be allocated.
    bool Valid() const { return array != nullptr; }
    // Cells of the valid table; false if the cell cannot be written.
    bool SetLong(ULONG row, ULONG column, LONG value);
    bool SetDouble(ULONG row, ULONG column, double value);
    // Moves the table into *out as VT_ARRAY | VT_VARIANT (out was empty).
    void Detach(VARIANT* out);

private:
    bool Set(ULONG row, ULONG column, VARIANT* value);

    SAFEARRAY* array = nullptr;
};

#endif

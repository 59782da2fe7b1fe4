// Steps shared by the table engine's own files (records, navigation,
// updates); not part of its interface.
#pragma once

#include <cstdint>
#include <string>

#include "table/dbf.h"

namespace table {

namespace detail {

// IndexPresent and HasIndex for the current area.
bool Indexed();
// GetDbfRecord, then RecordToFields; false (error raised) when the read failed.
bool ReadAt(WorkArea& area, int32_t recNo);
// Blank field record, RecordNo = RecordCount + 1, AtEof on, index synchronised.
void PastEnd(WorkArea& area, bool indexed);
// The visibility test on the record in the buffers.
bool Hidden(const WorkArea& area);
// Bytes of the field record element of one field (0 for an unknown type).
uint32_t ElementSize(const FieldDesc& f);
// Datenbank "file name"
std::string Datenbank(const WorkArea& area);
// File offset of the first byte of record recNo (counted from 1).
uint32_t RecordPosition(const WorkArea& area, int32_t recNo);

}  // namespace detail

}  // namespace table

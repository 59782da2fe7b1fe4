// Steps shared by the table engine's own files (records, navigation,
// updates); not part of its interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/dbf.h"

namespace table {

namespace detail {

// IndexPresent and HasIndex for the current area.
bool Indexed();
// GetDbfRecord, then RecordToFields; false (error raised) when the read failed.
// With `bytes` (the record as the caller has just read it from the file)
// the record buffer is filled from them instead of reading the file again.
bool ReadAt(WorkArea& area, int32_t recNo, const uint8_t* bytes = nullptr);
// Reads records first .. first + count - 1 (all within the table) into `out`
// at once; returns how many arrived whole. A failure, or a file shorter than
// that (213), is raised as GetDbfRecord raises it.
int32_t ReadRecords(WorkArea& area, int32_t first, int32_t count, uint8_t* out);
// Writes `count` records from `bytes` over records first .. first + count - 1
// in one write, as PutDbfRecord rewrites one; false (raised) on a failure.
bool RewriteRecords(WorkArea& area, int32_t first, int32_t count, const uint8_t* bytes);
// GetDbfRecord with the record's bytes in hand: the same steps, no file access.
void TakeRecord(WorkArea& area, int32_t recNo, const uint8_t* bytes);
// GO(recNo), the record's bytes given as for ReadAt.
void GoToRecord(int32_t recNo, const uint8_t* bytes);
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

// After FieldsToRecord: every field whose element the caller left as
// RecordToFields filled it gets its bytes from `before` (RecordBuffer as
// read) again, so that rewriting a record changes only what was changed.
void KeepUnchangedFields(WorkArea& area, const std::vector<uint8_t>& before);
// The header carries the note of an interrupted pack.
bool HasPackNote(const WorkArea& area);
// Completes the pack that the header's note tells of (nothing without a
// note): the table then holds each live record once. False with the error
// raised when it cannot.
bool CompletePack(WorkArea& area);

}  // namespace detail

}  // namespace table

// The table engine: 30 work areas with aliases, USE, the record buffer and
// its field record, navigation over visible records, and the updates
// (append, replace, delete, recall, pack). Owns the work-area table, the
// engine switches, the activity indicator and the hooks through which the
// index engine, the memo layer and the progress box join in (each may be empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/dbf.h"
#include "table/fieldrecord.h"

namespace table {

inline constexpr uint8_t kWorkAreas = 30;

// ---- Work areas and switches ---------------------------------------------------

// Number of the current area, 1 to 30.
extern uint8_t& CurrentArea;
// [off] Every record write is flushed to disk at once; also enables FlushFile.
extern bool& FlushAfterWrite;
// [off] Navigation passes over records marked deleted.
extern bool& HideDeleted;

// The open table of the current area, or none.
WorkArea* CurrentWorkArea();
// The open table of area n (1..30), or none.
WorkArea* WorkAreaAt(uint8_t n);

// The shared open-table test: with the current area empty it raises 215
// "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [op]  WorkArea = n"
// and returns true, so that the caller returns without effect.
bool NoTableOpen(std::string_view operation);

// Start-up: empties the 30 areas, makes area 1 current, switches off flush,
// hiding of deleted records and activity, puts the indicator at column 80
// row 1, empties every hook (index, memo, progress, search) and registers
// CloseDatabases as a shutdown step.
void StartTableEngine();

// The field record that USE binds to an area:
//   byte 0 deleted flag 0/1, then per field in order
//   C  PString<Length>  Length + 1 bytes
//   D  PString<10>      11 bytes (the date as displayed)
//   L  flag 0/1         1 byte
//   N  with decimals    Real48, 6 bytes
//   N  without, M       Int32LE, 4 bytes
// Required size = 1 + sum of the element sizes.
uint32_t FieldRecordSize(const WorkArea& area);

// Closes the current area, then (for a non-empty command) opens a table into
// it. Command: "name [ALIAS alias]" in any case with any blanks; ".DBF" is
// added when the name has no extension. `buffer`/`size` are the caller's
// field record; nullptr and 0 let the engine allocate it. Errors: 220
// buffer/size inconsistent or alias used, 214 file open in another area,
// 217 no memory, 216 wrong field record size, 1101 virtual table (no
// handler), and OpenDbf's errors.
void USE(std::string_view command, void* buffer, uint16_t size);
// 1..30 makes that area current; 0 the lowest empty one (220 when none);
// anything else raises 220. A failure leaves CurrentArea unchanged.
void Select(uint8_t area);
// Makes current the first open area with this alias (trailing blanks and
// case ignored, 10 characters); 220 when there is none.
void SelectAlias(std::string_view alias);
uint8_t SelectedArea();
std::string CurrentAlias();  // empty when the area is empty
std::string CurrentDbf();    // the area's FileName, empty when the area is empty
// Closes the current area's indexes, memo file and table; frees the area.
void CloseArea();
// Closes all 30 areas and makes area 1 current.
void CloseDatabases();
// With FlushAfterWrite on: commits the file to the disk; a failure raises
// the DOS error with "Ausschreibung(flush) unmöglich für die Datei [FlushFile]".
void FlushFile(plat::FileHandle file);
// True when `name` names an existing file or one that can be created here.
bool ValidFileName(std::string_view name);
void SetFlushOn();
void SetDeletedOn();
void ActivityOn();
// Stops the indicator where it stands (over a screen that needs its cell).
void ActivityOff();
// Moves the indicator to column a, row b (with RowColMode: row a, column b,
// 0-based); the old cell gets a blank, the new one character 16.
void ActivityAt(int a, int b);
// One step of the indicator when it is on: 31, 17, 30, 16, 31, ...
void ActivityStep();
void SetHaltOnErrorOff();

// ---- Hooks ------------------------------------------------------------------------

// Memo layer: open the memo file of base name (".DBT" is added), close it,
// pack it. A memo open that fails raises its error: USE then closes the area
// again and leaves that error.
extern void (*MemoOpen)(const std::string& baseName);
extern void (*MemoClose)();
extern void (*PackMemo)();
// Progress box: called before every record read.
extern void (*ReadProgress)();

// Index engine (all act on the current area; none is called while
// IndexPresent is off, and but for HasIndex and IndexClose only when HasIndex
// was true).
extern bool IndexPresent;
extern bool (*HasIndex)();
extern int32_t (*IndexTop)();
extern int32_t (*IndexBottom)();
extern int32_t (*IndexNext)();  // the same number again when there is no next key
extern int32_t (*IndexPrev)();  // the same number again when there is none
extern bool (*IndexEof)();
extern bool (*IndexBof)();
extern void (*IndexSync)();  // to RecordNo, or to the end past the last record
extern void (*IndexSetEof)();
extern void (*IndexSetBof)();
extern void (*IndexRememberKeys)();
extern void (*IndexAppend)();
extern void (*IndexReplace)();
// Before a record is rewritten: each open index says in its file that it is
// being changed, so that a program ended between the record and its keys
// leaves indexes that the next open refuses rather than stale ones.
extern void (*IndexPrepareReplace)();
extern void (*IndexReindex)();
extern void (*IndexClose)();
// A key routine returns the key text of the current record.
using KeyRoutine = std::string (*)();
extern std::string (*IndexFileName)(uint8_t order);
extern KeyRoutine (*IndexKeyRoutine)(uint8_t order);
extern bool (*IndexAscending)(uint8_t order);
extern bool (*IndexSoundCode)(uint8_t order);
extern bool* IndexFoundFlag;

// Table services for the index engine (current area, no index involved).
int32_t TableRecNo();
int32_t TableRecCount();
std::string TableFileName();
// The visibility test on the record now in the buffers: hidden when
// HideDeleted is on and it is marked deleted, or when the filter refuses it.
bool RecordVisible();
// Above RecordCount: past the end (blank field record); from 1: reads the
// record and fills the field record; below 1: error 212.
void TableGoRecord(int32_t& recNo);
// Makes records first .. last (within the table) current one after another,
// each as TableGoRecord would, and calls `visit` with each number; the table
// is read in blocks, not a record at a time. Stops when `visit` returns
// false or a read fails (raised, ErrorNr set).
void TableVisitRecords(int32_t first, int32_t last, bool (*visit)(int32_t recNo, void* context),
                       void* context);
// Calls `visit` with the field record as the current record was last read
// (the caller's changes since then out of sight), then gives the caller's
// field record back, also when `visit` leaves by an exception. Without a
// record read since USE the field record stays as it is.
void WithFieldsAsRead(void (*visit)(void* context), void* context);

// ---- Record buffer and field access ---------------------------------------

// Reads record recNo into RecordBuffer. 212 outside 1..RecordCount, 213 on a
// short read (the file was shortened), DOS errors.
void GetDbfRecord(WorkArea& area, int32_t recNo);
// Writes RecordBuffer as record recNo; above RecordCount it appends.
void PutDbfRecord(WorkArea& area, int32_t recNo);
// Writes only byte 0 of RecordBuffer into record recNo.
void PutDeletedFlag(WorkArea& area, int32_t recNo);
// Writes the pending header and end mark, then FlushFile. Errors stay in ErrorNr.
void FlushDbf(WorkArea& area);
// RecordBuffer -> field record, and back (current area, which must be open).
void RecordToFields();
void FieldsToRecord();
// Blank values into the field record.
void ClearRecord();
char FieldType(uint8_t n);          // ' ' on error
uint8_t FieldLen(uint8_t n);        // display length (D: 10 with CenturyOn, else 8)
uint8_t FieldDec(uint8_t n);
void* FieldAddress(uint8_t n);      // n = 0: the field record itself; nullptr on error
std::string Field(uint8_t n);       // the field's name
uint8_t FieldNo(std::string_view name);  // 0 when no field has the name
uint8_t FieldCount();
bool Deleted();
std::string FieldText(uint8_t n);   // the value as display text

// ---- Navigation ----------------------------------------------------------------

void GoTop();
void GoBottom();
void SKIP(int32_t n);
void GO(int32_t recNo);
bool dEOF();
bool dBOF();
int32_t RecNo();
int32_t RecCount();
// Sets the current area's filter; nullptr removes it.
void Set_Filter_To(bool (*filter)());

// ---- Updates ---------------------------------------------------------------------

void Append();
void Replace();
void DeleteRec();
void RecallRec();
// Removes the records marked deleted, keeping the order, shortens the file,
// packs the memo file and rebuilds the indexes. Until the first record has
// been moved, Esc (with EscapeEnabled) asks "Packen abbrechen? [j/n] " and
// "j" leaves the table untouched; once records move, keys are swallowed. A
// failed write, a full disk or a killed process neither loses nor doubles a
// record: the header notes the pack in progress, the pack tries once to
// complete after a failure, and the next open completes it (pack.cpp).
void Pack();
// The last-update date in the current date layout; empty without a table.
std::string LUpdate();

}  // namespace table

/*
 * Holds the fixed table of functions that a block can call and answers lookups by name, by row
 * number and as a sorted list. The first use builds the table: each constant row is copied into a
 * full record, its upper-case name is stored beside it, and a separate index orders the rows by
 * those names. Name lookups search that index, while row numbers lead straight to the record. The
 * lookups change nothing, so the pointers they return stay good for the table's life. Names and
 * parameters are described here; the code that runs is listed by name elsewhere, as in
 * regexBodies().
 */
#include "tarnwick/block/functions/registry.h"

#include <algorithm>

#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

namespace {

// The part of a row that is written by hand. It holds only plain pointers and a number, so the
// whole table can be constexpr; the constructor derives the remaining fields, Kind and Index, when
// it copies a row. Append new rows at the end, as a row's place is its identity.
struct RowSpec {
  // Spelled as users see it. Find ignores ASCII letter case, so two names that differ only in case
  // would compete for one lookup and one of them could not be reached. A name must also have 5 to
  // 64 characters, or Find turns it away.
  const char* Name;
  // Zero or more is the number of parameters the row describes. The rows with -2, uvac_GetUsers
  // and uvac_preg_Match, describe two parameters and a third in brackets that may be left out; the
  // body of uvac_preg_Match accordingly looks at its third argument only when the call has one.
  // The value is copied as it stands, and nothing in this class checks a call against it.
  int ParamCount;
  // The default is an empty text and not a null pointer, so rows such as uvac_CRLF can leave it
  // out and still be copied like the others. Empty does not mean that there are no parameters:
  // uvac_Chr takes one and has no description. The texts are raw strings because each parameter
  // stands in its own quotes; "var" before a name, as in uvac_DecodeDate, marks one that receives
  // a value.
  const char* ParamDescription = "";  // the parameters as a user reads them; empty for some rows
};

// Registration order matters: the row index is the reference that expression code carries.
constexpr RowSpec kRows[] = {
    {"uvac_mod", 2, R"("Param_1 : Integer", "Param_2 : Integer")"},
    {"uvac_div", 2, R"("Param_1 : Integer", "Param_2 : Integer")"},
    {"uvac_GetTickCount", 0},
    {"uvac_Copy", 3, R"("S : string", "Index : Integer", "Count : Integer")"},
    {"uvac_Trim", 1, R"("S : string")"},
    {"uvac_Random", 1, R"("Range : Integer")"},
    {"uvac_Random2", 2, R"("MinValue : Integer", "MaxValue : Integer")"},
    {"uvac_Progress", 1, R"("Mes : string")"},
    {"uvac_RandomChar", 2, R"("MinOrdValue : Integer", "MaxOrdValue : Integer")"},
    {"uvac_RandomString", 4, R"("MinLength : integer", "MaxLength : integer", "MinOrdValue : integer", "MaxOrdValue : integer")"},
    {"uvac_Chr", 1},
    {"uvac_Ord", 1},
    {"uvac_RandomVal", -1},
    {"uvac_IIF", 3, R"("Condition : boolean", "IfTrueValue : variant", "IfFalseValue : variant")"},
    {"uvac_CmpVals", 2},
    {"uvac_High", 1, R"("Array : array of variants")"},
    {"uvac_SetLength", 2, R"("Array : array of variants", "NewLength : Integer")"},
    {"uvac_CmpRecords", 2, R"("Record1 : array of variants", "Record2 : array of variants")"},
    {"uvac_CmpRecords2", 2, R"("Record1 : array of variants", "Record2 : array of variants")"},
    {"uvac_ShiftRecord", 2, R"("Array : array of variants", "Shift : Integer")"},
    {"uvac_FormatIdent", 1, R"("Identifier : string")"},
    {"uvac_Pos", 2, R"("Substr : string", "S : string")"},
    {"uvac_GetFiles", 4, R"("FileList : array of variants", "Path : string", "Mask : string", "Flags : integer")"},
    {"uvac_Length", 1, R"("S : string")"},
    {"uvac_AnsiUpperCase", 1, R"("S : string")"},
    {"uvac_AnsiLowerCase", 1, R"("S : string")"},
    {"uvac_IntToHex", 2, R"("Value : Integer", "Digits : Integer")"},
    {"uvac_QuotedStr", 2, R"("S : String", "Quote : Char")"},
    {"uvac_CRLF", 0},
    {"uvac_Concat", -1},
    {"uvac_Format", -1},
    {"uvac_Array", -1},
    {"uvac_Explode", 2, R"("Separator : string", "Str : string")"},
    {"uvac_StringReplace", 4, R"("S : string", "OldPattern : string", "NewPattern : string", "Flags : integer")"},
    {"uvac_ShellExecute", 5, R"("Operation : string", "File : string", "Parameters : string", "Directory : string", "ShowCmd : integer")"},
    {"uvac_ShowMessage", 1, R"("Msg : string")"},
    {"uvac_FormatFloat", 2, R"("Format : string", "Value : float")"},
    {"uvac_DebugMessage", -1},
    {"uvac_GetLastError", 0},
    {"uvac_GUID", 0},
    {"uvac_Exec", 3, R"("CommandLine : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_GetCurrentDir", 0},
    {"uvac_GetRunDir", 0},
    {"uvac_InputQuery", 3, R"("Caption : string", "Prompt : string", "var Value : string")"},
    {"uvac_MessageDlg", 3, R"("Msg : string", "DlgType : integer", "Buttons : integer")"},
    {"uvac_IndexOfValue", 2, R"("Var : array of variants", "Value : variant")"},
    {"uvac_Date", 0},
    {"uvac_Now", 0},
    {"uvac_Time", 0},
    {"uvac_DayOfWeek", 1, R"("Date : DateTime")"},
    {"uvac_DecodeDate", 4, R"("Date : variant", "var Year : integer", "var Month : integer", "var Day : integer")"},
    {"uvac_EncodeDate", 3, R"("Year : integer", "Month : integer", "Day : integer")"},
    {"uvac_FileExists", 1, R"("FileName : string")"},
    {"uvac_DeleteFile", 1, R"("FileName : string")"},
    {"uvac_CreateReport", 3, R"("ReportSource : variant", "Params : array of variant", "Options : string")"},
    {"uvac_ExportReport", 4, R"("PreparedReport : variant", "FileName : string", "ExportType : integer", "Options : string")"},
    {"uvac_GetCmdLine", 0},
    {"uvac_IBTypeToStr", 8, R"("AType : integer", "ASubType : integer", "ALength : integer", "AScale : integer", "ASegmentLength : integer", "ACharacterLength : integer", "APrecision : integer", "ASQLDialect : integer")"},
    {"uvac_ds_Prior", 1, R"("Dataset : variant")"},
    {"uvac_ds_Next", 1, R"("Dataset : variant")"},
    {"uvac_ds_First", 1, R"("Dataset : variant")"},
    {"uvac_ds_Last", 1, R"("Dataset : variant")"},
    {"uvac_ds_Bof", 1, R"("Dataset : variant")"},
    {"uvac_ds_Eof", 1, R"("Dataset : variant")"},
    {"uvac_ds_GetField", 2, R"("Dataset : variant", "FieldIndexOrName : variant")"},
    {"uvac_ds_SetField", 3, R"("Dataset : variant", "FieldIndexOrName : variant", "Value : variant")"},
    {"uvac_ds_FieldName", 2, R"("Dataset : variant", "FieldIndex : integer")"},
    {"uvac_ds_FieldCount", 1, R"("Dataset : variant")"},
    {"uvac_ds_FieldType", 2, R"("Dataset : variant", "FieldIndex : integer")"},
    {"uvac_ds_FieldTypeN", 2, R"("Dataset : variant", "FieldIndex : integer")"},
    {"uvac_ds_Insert", 1, R"("Dataset : variant")"},
    {"uvac_ds_Append", 1, R"("Dataset : variant")"},
    {"uvac_ds_Edit", 1, R"("Dataset : variant")"},
    {"uvac_ds_Post", 1, R"("Dataset : variant")"},
    {"uvac_ds_Cancel", 1, R"("Dataset : variant")"},
    {"uvac_ds_Delete", 1, R"("Dataset : variant")"},
    {"uvac_ds_Close", 1, R"("Dataset : variant")"},
    {"uvac_ds_Export", 4, R"("Dataset : variant", "ExportType : integer", "FileName : string", "Options : string")"},
    {"uvac_ds_Sort", 2, R"("Dataset : variant", "SortFields : string")"},
    {"uvac_ds_Locate", 4, R"("Dataset : variant", "KeyFields : string", "KeyValues : array of variant", "Options : integer")"},
    {"uvac_fs_OpenFile", 2, R"("FileName : string", "Mode : integer")"},
    {"uvac_fs_WriteString", 2, R"("FileHandle : variant", "Value : string")"},
    {"uvac_fs_ReadString", 2, R"("FileHandle : variant", "Count : integer")"},
    {"uvac_fs_CloseFile", 1, R"("FileHandle : variant")"},
    {"uvac_fs_Readln", 1, R"("FileHandle : variant")"},
    {"uvac_fs_Writeln", 2, R"("FileHandle : variant", "Value : string")"},
    {"uvac_fs_Eof", 1, R"("FileHandle : variant")"},
    {"uvac_fs_Size", 1, R"("FileHandle : variant")"},
    {"uvac_fs_Position", 1, R"("FileHandle : variant")"},
    {"uvac_fs_Seek", 3, R"("FileHandle : variant", "Offset : integer", "Origin : integer")"},
    {"uvac_fs_SetSize", 2, R"("FileHandle : variant", "NewSize : integer")"},
    {"uvac_SaveToFile", 3, R"("FileName : string", "Value : variant", "Mode : integer")"},
    {"uvac_LoadFromFile", 1, R"("FileName : string")"},
    {"uvac_FileSize", 1, R"("FileName : string")"},
    {"uvac_FileDateTime", 1, R"("FileName : string")"},
    {"uvac_ForceDirectories", 1, R"("Dir : string")"},
    {"uvac_BuildCube", 5, R"("FileName : string", "SelectSQL : string", "Dimensions : array of variants", "Measures : array of variants", "Params : array of variants")"},
    {"uvac_CreateModelScript", 3, R"("ModelFile : string", "ScriptFile : string", "Options : cardinal")"},
    {"uvac_ParseCSVLine", 5, R"("DestValues : array of variants", "CSVLine : string", "QuoteChar : string", "Delimiter : string", "Options : cardinal")"},
    {"uvac_uf_CreateForm", 1},
    {"uvac_uf_SetFormData", 2},
    {"uvac_uf_GetFormData", 1},
    {"uvac_uf_ShowForm", 3, R"("Form : variant", "Options : string", "HandlerBlock : variant")"},
    {"uvac_uf_CloseForm", 2, R"("Form : variant", "ModalResult : integer")"},
    {"uvac_uf_FreeForm", 1},
    {"uvac_uf_GetElementAttribute", 4},
    {"uvac_uf_GetElementAttributeDef", 5},
    {"uvac_uf_SetElementAttribute", 5},
    {"uvac_uf_ExecScript", 3, R"("Form : variant", "Script : string", "ScriptLanguage : string")"},
    {"uvac_CreateConnection", 2, R"("ConnectionType : integer", "ConnectionParams : string")"},
    {"uvac_UseConnection", 1, R"("Connection : variant")"},
    {"uvac_CloseConnection", 1, R"("Connection : variant")"},
    {"uvac_GetConnectionProp", 2, R"("Connection : variant", "PropertyName : string")"},
    {"uvac_SetConnectionProp", 3, R"("Connection : variant", "PropertyName : string", "Value : variant")"},
    {"uvac_GetDefaultConnection", 0},
    {"uvac_GetUserDBConnection", 0},
    {"uvac_CloneConnection", 1, R"("SourceConnection : variant")"},
    {"uvac_CopyData", 6, R"("SourceConnection : variant", "DestinationConnection : variant", "DestinationTable : string", "SelectSQL : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_WaitForEvent", 3, R"("Connection : variant", "EventName : string", "Timeout : integer")"},
    {"uvac_cr_OpenCursor", 2, R"("Connection : variant", "Select : string")"},
    {"uvac_cr_Fetch", 4, R"("Cursor : variant", "Values : array of variants", "Index : integer", "Count : integer")"},
    {"uvac_cr_Next", 1, R"("Cursor : variant")"},
    {"uvac_cr_Eof", 1, R"("Cursor : variant")"},
    {"uvac_cr_FieldName", 2, R"("Cursor : variant", "FieldIndex : integer")"},
    {"uvac_cr_FieldValue", 2, R"("Cursor : variant", "Field : variant")"},
    {"uvac_cr_FieldCount", 1, R"("Cursor : variant")"},
    {"uvac_cr_CloseCursor", 1, R"("Cursor : variant")"},
    {"uvac_IBTriggerTypeToStr", 1, R"("TriggerType : integer")"},
    {"uvac_EnableFeature", 1, R"("FeatureID : integer")"},
    {"uvac_DisableFeature", 1, R"("FeatureID : integer")"},
    {"uvac_CompareTables", 7, R"("MasterDB : variant", "SubscriberDB : variant", "MasterTable : string", "SubscriberTable : string", "ScriptFile : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_CompareMetadata", 5, R"("MasterDB : variant", "SubscriberDB : variant", "ScriptFile : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_ExtractMetadata", 4, R"("Database : variant", "ScriptFile : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_GetObjectScript", 4, R"("Database : variant", "ObjectName : string", "ObjectType : integer", "Options : string")"},
    {"uvac_GetViewRecreateScript", 4, R"("Database : variant", "ViewName : string", "Options : string", "ProgressBlock : string")"},
    {"uvac_RecompileTrigger", 2, R"("Connection : variant", "TriggerName : string")"},
    {"uvac_RecompileProcedure", 2, R"("Connection : variant", "ProcedureName : string")"},
    {"uvac_ExecSQLScript", 4, R"("Connection : variant", "SQLScript : string", "Options : string", "ProgressBlock : variant")"},
    {"uvac_SetGlobalVar", 2, R"("VarName : string", "VarValue : variant")"},
    {"uvac_GetGlobalVar", 2, R"("VarName : string", "DefaultValue : variant")"},
    {"uvac_FreeGlobalVar", 1, R"("VarName : string")"},
    {"uvac_reg_Open", 2, R"("RootKey : HKEY", "Access : LongWord")"},
    {"uvac_reg_Close", 1, R"("Registry : variant")"},
    {"uvac_reg_OpenKey", 3, R"("Registry : variant", "Key: String", "CanCreate: Boolean")"},
    {"uvac_reg_CloseKey", 1, R"("Registry : variant")"},
    {"uvac_reg_WriteString", 3, R"("Registry : variant", "Name: String", "Value: string")"},
    {"uvac_reg_ReadString", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_WriteBool", 3, R"("Registry : variant", "Name: String", "Value: boolean")"},
    {"uvac_reg_ReadBool", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_WriteDate", 3, R"("Registry : variant", "Name: String", "Value: date")"},
    {"uvac_reg_ReadDate", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_WriteDateTime", 3, R"("Registry : variant", "Name: String", "Value: timestamp")"},
    {"uvac_reg_ReadDateTime", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_WriteTime", 3, R"("Registry : variant", "Name: String", "Value: time")"},
    {"uvac_reg_ReadTime", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_WriteInteger", 3, R"("Registry : variant", "Name: String", "Value: integer")"},
    {"uvac_reg_ReadInteger", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_WriteFloat", 3, R"("Registry : variant", "Name: String", "Value: double precision")"},
    {"uvac_reg_ReadFloat", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_DeleteKey", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_reg_CreateKey", 2, R"("Registry : variant", "Key: String")"},
    {"uvac_ini_Open", 1, R"("FileName : string")"},
    {"uvac_ini_Close", 1, R"("IniFile : variant")"},
    {"uvac_ini_ReadString", 4, R"("IniFile : variant", "Section : string", "Ident : string", "Default : string")"},
    {"uvac_ini_WriteString", 4, R"("IniFile : variant", "Section : string", "Ident : string", "Value : string")"},
    {"uvac_ini_Clear", 1, R"("IniFile : variant")"},
    {"uvac_ini_EraseSection", 2, R"("IniFile : variant", "Section : string")"},
    {"uvac_ini_UpdateFile", 1, R"("IniFile : variant")"},
    {"uvac_ini_SetStrings", 2, R"("IniFile : variant", "Value : string")"},
    {"uvac_ini_GetStrings", 1, R"("IniFile : variant")"},
    {"uvac_Power", 2, R"("Base : double precision", "Exponent : double precision")"},
    {"uvac_BackupDatabase", 4, R"("DatabaseToBackup : string", "BackupFiles : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_RestoreDatabase", 4, R"("BackupFile : string", "RestoreTo : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_ShutdownDatabase", 2, R"("Database : string", "Options : string")"},
    {"uvac_OnlineDatabase", 2, R"("Database : string", "Options : string")"},
    {"uvac_CreateUser", 2, R"("ConnectParams : string", "UserData : string")"},
    {"uvac_DropUser", 2, R"("ConnectParams : string", "UserName : string")"},
    {"uvac_AlterUser", 2, R"("ConnectParams : string", "UserData : string")"},
    {"uvac_RecreateUser", 2, R"("ConnectParams : string", "UserData : string")"},
    {"uvac_GetUsers", -2, R"("ConnectParams : string", "UserNames : array of variant", "[FullData : array of variant]")"},
    {"uvac_err_SQLCode", 0},
    {"uvac_err_Message", 0},
    {"uvac_err_Name", 0},
    {"uvac_re_Create", 1, R"("Expression : string")"},
    {"uvac_re_Free", 1, R"("RegExp : variant")"},
    {"uvac_re_Exec", 2, R"("RegExp : variant", "InputString : string")"},
    {"uvac_re_ExecNext", 1, R"("RegExp : variant")"},
    {"uvac_re_Match", 2, R"("RegExp : variant", "Index : integer")"},
    {"uvac_re_SetExpression", 2, R"("RegExp : variant", "Expression : string")"},
    {"uvac_re_Replace", 3, R"("RegExp : variant", "InputStr : string", "ReplaceStr : string")"},
    {"uvac_ExtractFileDir", 1, R"("FileName : string")"},
    {"uvac_ExtractFileName", 1, R"("FileName : string")"},
    {"uvac_StringTurn", 1, R"("InputString : string")"},
    {"uvac_GetEnvironmentVariable", 1, R"("VarName : string")"},
    {"uvac_Sleep", 1, R"("Milliseconds : integer")"},
    {"uvac_Pause", 1, R"("Milliseconds : integer")"},
    {"uvac_Cast", 2, R"("Value : variant", "CastToType : integer")"},
    {"uvac_CopyFile", 3, R"("ExistingFileName : string", "NewFileName : string", "FailIfExists : boolean")"},
    {"uvac_http_OpenSession", 1, R"("Options : string")"},
    {"uvac_http_CloseSession", 1, R"("HTTPSession : variant")"},
    {"uvac_http_Get", 1, R"("HTTPSession : variant")"},
    {"uvac_http_GetAsync", 1, R"("HTTPSession : variant")"},
    {"uvac_http_Data", 1, R"("HTTPSession : variant")"},
    {"uvac_http_RcvdCount", 1, R"("HTTPSession : variant")"},
    {"uvac_http_GetHeader", 1, R"("HTTPSession : variant")"},
    {"uvac_http_Header", 1, R"("HTTPSession : variant")"},
    {"uvac_http_HeaderSection", 2, R"("HTTPSession : variant", "SectionName : string")"},
    {"uvac_http_State", 1, R"("HTTPSession : variant")"},
    {"uvac_http_StatusCode", 1, R"("HTTPSession : variant")"},
    {"uvac_http_GetProperty", 2, R"("HTTPSession : variant", "PropertyName : string")"},
    {"uvac_http_Abort", 1, R"("HTTPSession : variant")"},
    {"uvac_pop3_OpenSession", 1, R"("Options : string")"},
    {"uvac_pop3_CloseSession", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_ConnectAndAuth", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_Connect", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_User", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_Pass", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_List", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_Uidl", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_Quit", 1, R"("POP3Session : variant")"},
    {"uvac_pop3_Retr", 2, R"("POP3Session : variant", "MessageNumber : integer")"},
    {"uvac_pop3_Dele", 2, R"("POP3Session : variant", "MessageNumber : integer")"},
    {"uvac_pop3_GetProperty", 2, R"("POP3Session : variant", "PropertyName : string")"},
    {"uvac_pop3_SetProperty", 3, R"("POP3Session : variant", "PropertyName : string", "Value : variant")"},
    {"uvac_GetUserProp", 2, R"("Object : variant", "PropName : string")"},
    {"uvac_SetUserProp", 3, R"("Object : variant", "PropName : string", "PropValue : variant")"},
    {"uvac_dbd_GetObjectProp", 2, R"("Object : variant", "PropName : string")"},
    {"uvac_preg_Match", -2, R"("Pattern : string", "Subject : string", "[Matches : array of variant]")"},
    {"uvac_preg_Replace", 3, R"("Pattern : string", "Replacement : string", "Subject : string")"},
    {"uvac_psql_Parse", 3, R"("Data : string", "SQLDialect : integer", "ServerVersion : integer")"},
    {"uvac_psql_Free", 1, R"("PSQLParser : variant")"},
    {"uvac_psql_ErrorCount", 1, R"("PSQLParser : variant")"},
    {"uvac_psql_UsedObjects", 3, R"("PSQLParser : variant", "Objects : array of variant", "ObjectTypes : array of variants")"},
    {"uvac_psql_CommentBody", 1, R"("PSQLParser : variant")"},
    {"uvac_psql_UnCommentBody", 1, R"("PSQLParser : variant")"},
    {"uvac_CompressVar", 2, R"("Var : variant", "Options : string")"},
    {"uvac_DecompressVar", 2, R"("Var : variant", "Options : string")"},
    {"uvac_CompressFile", 6, R"("FileSpec : string", "ExcludeFileSpec : string", "ArcType : integer", "ArcName : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_DecompressFile", 6, R"("ArcName : string", "FileSpec : string", "ExcludeFileSpec : string", "TargetDir : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_smtp_SendMail", 14, R"("SMTPHost : string", "SMTPPort : string", "UserName : string", "Password : string", "From : string", "To : string", "CC : string", "BCC : string", "Subject : string", "Message : string", "AttachedFiles : string", "AdditionalHeaders : string", "Options : string", "CallbackBlock : string")"},
    {"uvac_GetUVAVersion", 0},
    {"uvac_uva_GetDatabaseProp", 2, R"("DatabaseID : integer", "PropertyName : string")"},
    {"uvac_uva_SetDatabaseProp", 3, R"("DatabaseID : integer", "PropertyName : string", "Value : variant")"},
    {"uvac_uva_GetActiveDatabaseID", 0},
    {"uvac_uva_PerformAction", 3, R"("DatabaseID : variant", "Action : string", "Options : variant")"},
    {"uvac_uva_EditDBObject", 4, R"("DatabaseID : variant", "ObjectType : integer", "ObjectName : string", "Options : variant")"},
};

}  // namespace

// Works in two passes. The first fills rows_ and upperNames_ side by side, the second builds
// sorted_ over them; the sort reads upperNames_, so it cannot start before the first pass is
// complete.
TUVABlockFunctions::TUVABlockFunctions() {
  int i = 0;
  for (const RowSpec& r : kRows) {
    TBlockFunc f;
    // Name must be filled before Kind and the upper-case name below, as both are worked out from
    // it.
    f.Name = r.Name;
    f.ParamCount = r.ParamCount;
    f.ParamDescription = r.ParamDescription;
    // The two functions that switch features get 0 and all other rows 1, so uvac_mod has Kind 1.
    // The test goes by name, so renaming one of the two rows without changing this line would
    // silently give it 1.
    f.Kind = (f.Name == "uvac_EnableFeature" || f.Name == "uvac_DisableFeature") ? 0 : 1;
    // Counts along with the loop, so a record's Index equals its place in rows_: uvac_mod is 0,
    // uvac_div 1, uvac_GetTickCount 2 and uvac_Copy 3. A row inserted before uvac_Copy would move
    // it to 4, and expression code that carries 3 would then call the newcomer.
    f.Index = i++;
    // Has to come before the move below, which may leave f.Name empty. One entry per row in the
    // same order keeps upperNames_[k] the name of rows_[k], which the sort and Find both rely on.
    // Storing it saves converting names again at each comparison.
    upperNames_.push_back(AsciiUpper(f.Name));
    rows_.push_back(std::move(f));
  }
  // The rows themselves cannot be sorted, since their order is what ByIndex and stored references
  // depend on. So sorted_ holds row numbers and only these are moved around.
  sorted_.resize(rows_.size());
  // Each row number must be present exactly once before sorting. After resize alone all entries
  // would be 0, and every one of them would lead to uvac_mod.
  for (std::size_t k = 0; k < sorted_.size(); ++k) sorted_[k] = static_cast<int>(k);
  // Compares the names behind two row numbers. "UVAC_DIV" is less than "UVAC_MOD", so row 1 ends
  // up before row 0. The letter case matters for the order: "_" comes after the capitals but
  // before the small letters, so UVAC_REG_OPEN sorts before UVAC_RE_EXEC, while in small letters
  // it would be the other way round. Find therefore has to search with upper-case names as well.
  std::sort(sorted_.begin(), sorted_.end(), [this](int a, int b) {
    return upperNames_[static_cast<std::size_t>(a)] < upperNames_[static_cast<std::size_t>(b)];
  });
}

// Finds a function by name without regard to ASCII letter case, so "UVAC_MOD" and "uvac_mod" give
// the same record. The result is null for an unknown name; otherwise it points into rows_, and the
// caller must not free it.
const TBlockFunc* TUVABlockFunctions::Find(std::string_view name) const {
  // Turns away texts that cannot be a name here before an upper-case copy is made, which keeps the
  // check cheap for any word or long text handed in. The bounds are inclusive: "uvac_" alone has 5
  // characters, passes and then fails in the search. Raise the upper bound before adding a name
  // longer than 64 characters.
  if (name.size() < 5 || name.size() > 64) return nullptr;
  // Must be the same conversion that the constructor used for upperNames_; any difference would
  // make the search look in the wrong place.
  const std::string upper = AsciiUpper(name);
  // The comparison takes a row number on the left and the wanted text on the right, as lower_bound
  // passes an element and then the value. It has to order names exactly as the sort did, or the
  // halving goes astray.
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), upper, [this](int a, const std::string& n) {
    return upperNames_[static_cast<std::size_t>(a)] < n;
  });
  // lower_bound gives the first name that is not less than the wanted one, which need not be
  // equal: "uvac_mo" lands on uvac_mod and must still give null. A name after the last row, such
  // as "uvac_zz", gives the end, so that test has to come before *it is read.
  if (it == sorted_.end() || upperNames_[static_cast<std::size_t>(*it)] != upper) return nullptr;
  // *it is a row number and not a place in the sorted order, so it leads directly into rows_ and
  // equals the record's Index.
  return &rows_[static_cast<std::size_t>(*it)];
}

// The way back from the number kept in Index to its record; for a record p of this table,
// ByIndex(p->Index) is p again.
const TBlockFunc* TUVABlockFunctions::ByIndex(int index) const {
  // A number outside the table gives null, so callers have to test the result. The negative case
  // must be caught before the cast below, which would turn -1 into a huge position.
  if (index < 0 || index >= Count()) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

// Gives the names in their usual spelling but in the order of their upper-case forms, beginning
// with uvac_AlterUser, uvac_AnsiLowerCase and uvac_AnsiUpperCase. Each call builds a new list that
// belongs to the caller, so a caller who needs it often should keep it.
std::vector<std::string> TUVABlockFunctions::SortedNames() const {
  std::vector<std::string> r;
  // Walks sorted_ and not rows_, so no sorting is needed here. A place in this list is not a row
  // number and must not be passed to ByIndex.
  for (int k : sorted_) r.push_back(rows_[static_cast<std::size_t>(k)].Name);
  return r;
}

// The one shared table. Callers go through here and do not build their own, so pointers from Find
// and ByIndex belong to the same records throughout the program.
const TUVABlockFunctions& BlockFunctions() {
  // Built at the first call and not at program start, so code that runs during static
  // initialisation in another source file can use it too. The language makes this first
  // construction happen once even when several threads arrive together, and as the object is
  // const, later lookups need no lock.
  static const TUVABlockFunctions registry;
  return registry;
}

// True only for a name in the table, in any ASCII letter case; starting with "uvac_" is not
// enough. Code that needs the record as well should call Find itself and test for null, which
// saves a second search.
bool IsBlockFunctionName(std::string_view name) { return BlockFunctions().Find(name) != nullptr; }

}  // namespace tarnwick::block

#include "tarnwick/block/functions/registry.h"

#include <algorithm>

#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

namespace {

struct RowSpec {
  const char* Name;
  int ParamCount;
};

// Registration order matters: the row index is the reference that expression code carries.
constexpr RowSpec kRows[] = {
    {"uvac_mod", 2},
    {"uvac_div", 2},
    {"uvac_GetTickCount", 0},
    {"uvac_Copy", 3},
    {"uvac_Trim", 1},
    {"uvac_Random", 1},
    {"uvac_Random2", 2},
    {"uvac_Progress", 1},
    {"uvac_RandomChar", 2},
    {"uvac_RandomString", 4},
    {"uvac_Chr", 1},
    {"uvac_Ord", 1},
    {"uvac_RandomVal", -1},
    {"uvac_IIF", 3},
    {"uvac_CmpVals", 2},
    {"uvac_High", 1},
    {"uvac_SetLength", 2},
    {"uvac_CmpRecords", 2},
    {"uvac_CmpRecords2", 2},
    {"uvac_ShiftRecord", 2},
    {"uvac_FormatIdent", 1},
    {"uvac_Pos", 2},
    {"uvac_GetFiles", 4},
    {"uvac_Length", 1},
    {"uvac_AnsiUpperCase", 1},
    {"uvac_AnsiLowerCase", 1},
    {"uvac_IntToHex", 2},
    {"uvac_QuotedStr", 2},
    {"uvac_CRLF", 0},
    {"uvac_Concat", -1},
    {"uvac_Format", -1},
    {"uvac_Array", -1},
    {"uvac_Explode", 2},
    {"uvac_StringReplace", 4},
    {"uvac_ShellExecute", 5},
    {"uvac_ShowMessage", 1},
    {"uvac_FormatFloat", 2},
    {"uvac_DebugMessage", -1},
    {"uvac_GetLastError", 0},
    {"uvac_GUID", 0},
    {"uvac_Exec", 3},
    {"uvac_GetCurrentDir", 0},
    {"uvac_GetRunDir", 0},
    {"uvac_InputQuery", 3},
    {"uvac_MessageDlg", 3},
    {"uvac_IndexOfValue", 2},
    {"uvac_Date", 0},
    {"uvac_Now", 0},
    {"uvac_Time", 0},
    {"uvac_DayOfWeek", 1},
    {"uvac_DecodeDate", 4},
    {"uvac_EncodeDate", 3},
    {"uvac_FileExists", 1},
    {"uvac_DeleteFile", 1},
    {"uvac_CreateReport", 3},
    {"uvac_ExportReport", 4},
    {"uvac_GetCmdLine", 0},
    {"uvac_IBTypeToStr", 8},
    {"uvac_ds_Prior", 1},
    {"uvac_ds_Next", 1},
    {"uvac_ds_First", 1},
    {"uvac_ds_Last", 1},
    {"uvac_ds_Bof", 1},
    {"uvac_ds_Eof", 1},
    {"uvac_ds_GetField", 2},
    {"uvac_ds_SetField", 3},
    {"uvac_ds_FieldName", 2},
    {"uvac_ds_FieldCount", 1},
    {"uvac_ds_FieldType", 2},
    {"uvac_ds_FieldTypeN", 2},
    {"uvac_ds_Insert", 1},
    {"uvac_ds_Append", 1},
    {"uvac_ds_Edit", 1},
    {"uvac_ds_Post", 1},
    {"uvac_ds_Cancel", 1},
    {"uvac_ds_Delete", 1},
    {"uvac_ds_Close", 1},
    {"uvac_ds_Export", 4},
    {"uvac_ds_Sort", 2},
    {"uvac_ds_Locate", 4},
    {"uvac_fs_OpenFile", 2},
    {"uvac_fs_WriteString", 2},
    {"uvac_fs_ReadString", 2},
    {"uvac_fs_CloseFile", 1},
    {"uvac_fs_Readln", 1},
    {"uvac_fs_Writeln", 2},
    {"uvac_fs_Eof", 1},
    {"uvac_fs_Size", 1},
    {"uvac_fs_Position", 1},
    {"uvac_fs_Seek", 3},
    {"uvac_fs_SetSize", 2},
    {"uvac_SaveToFile", 3},
    {"uvac_LoadFromFile", 1},
    {"uvac_FileSize", 1},
    {"uvac_FileDateTime", 1},
    {"uvac_ForceDirectories", 1},
    {"uvac_BuildCube", 5},
    {"uvac_CreateModelScript", 3},
    {"uvac_ParseCSVLine", 5},
    {"uvac_uf_CreateForm", 1},
    {"uvac_uf_SetFormData", 2},
    {"uvac_uf_GetFormData", 1},
    {"uvac_uf_ShowForm", 3},
    {"uvac_uf_CloseForm", 2},
    {"uvac_uf_FreeForm", 1},
    {"uvac_uf_GetElementAttribute", 4},
    {"uvac_uf_GetElementAttributeDef", 5},
    {"uvac_uf_SetElementAttribute", 5},
    {"uvac_uf_ExecScript", 3},
    {"uvac_CreateConnection", 2},
    {"uvac_UseConnection", 1},
    {"uvac_CloseConnection", 1},
    {"uvac_GetConnectionProp", 2},
    {"uvac_SetConnectionProp", 3},
    {"uvac_GetDefaultConnection", 0},
    {"uvac_GetUserDBConnection", 0},
    {"uvac_CloneConnection", 1},
    {"uvac_CopyData", 6},
    {"uvac_WaitForEvent", 3},
    {"uvac_cr_OpenCursor", 2},
    {"uvac_cr_Fetch", 4},
    {"uvac_cr_Next", 1},
    {"uvac_cr_Eof", 1},
    {"uvac_cr_FieldName", 2},
    {"uvac_cr_FieldValue", 2},
    {"uvac_cr_FieldCount", 1},
    {"uvac_cr_CloseCursor", 1},
    {"uvac_IBTriggerTypeToStr", 1},
    {"uvac_EnableFeature", 1},
    {"uvac_DisableFeature", 1},
    {"uvac_CompareTables", 7},
    {"uvac_CompareMetadata", 5},
    {"uvac_ExtractMetadata", 4},
    {"uvac_GetObjectScript", 4},
    {"uvac_GetViewRecreateScript", 4},
    {"uvac_RecompileTrigger", 2},
    {"uvac_RecompileProcedure", 2},
    {"uvac_ExecSQLScript", 4},
    {"uvac_SetGlobalVar", 2},
    {"uvac_GetGlobalVar", 2},
    {"uvac_FreeGlobalVar", 1},
    {"uvac_reg_Open", 2},
    {"uvac_reg_Close", 1},
    {"uvac_reg_OpenKey", 3},
    {"uvac_reg_CloseKey", 1},
    {"uvac_reg_WriteString", 3},
    {"uvac_reg_ReadString", 2},
    {"uvac_reg_WriteBool", 3},
    {"uvac_reg_ReadBool", 2},
    {"uvac_reg_WriteDate", 3},
    {"uvac_reg_ReadDate", 2},
    {"uvac_reg_WriteDateTime", 3},
    {"uvac_reg_ReadDateTime", 2},
    {"uvac_reg_WriteTime", 3},
    {"uvac_reg_ReadTime", 2},
    {"uvac_reg_WriteInteger", 3},
    {"uvac_reg_ReadInteger", 2},
    {"uvac_reg_WriteFloat", 3},
    {"uvac_reg_ReadFloat", 2},
    {"uvac_reg_DeleteKey", 2},
    {"uvac_reg_CreateKey", 2},
    {"uvac_ini_Open", 1},
    {"uvac_ini_Close", 1},
    {"uvac_ini_ReadString", 4},
    {"uvac_ini_WriteString", 4},
    {"uvac_ini_Clear", 1},
    {"uvac_ini_EraseSection", 2},
    {"uvac_ini_UpdateFile", 1},
    {"uvac_ini_SetStrings", 2},
    {"uvac_ini_GetStrings", 1},
    {"uvac_Power", 2},
    {"uvac_BackupDatabase", 4},
    {"uvac_RestoreDatabase", 4},
    {"uvac_ShutdownDatabase", 2},
    {"uvac_OnlineDatabase", 2},
    {"uvac_CreateUser", 2},
    {"uvac_DropUser", 2},
    {"uvac_AlterUser", 2},
    {"uvac_RecreateUser", 2},
    {"uvac_GetUsers", -2},
    {"uvac_err_SQLCode", 0},
    {"uvac_err_Message", 0},
    {"uvac_err_Name", 0},
    {"uvac_re_Create", 1},
    {"uvac_re_Free", 1},
    {"uvac_re_Exec", 2},
    {"uvac_re_ExecNext", 1},
    {"uvac_re_Match", 2},
    {"uvac_re_SetExpression", 2},
    {"uvac_re_Replace", 3},
    {"uvac_ExtractFileDir", 1},
    {"uvac_ExtractFileName", 1},
    {"uvac_StringTurn", 1},
    {"uvac_GetEnvironmentVariable", 1},
    {"uvac_Sleep", 1},
    {"uvac_Pause", 1},
    {"uvac_Cast", 2},
    {"uvac_CopyFile", 3},
    {"uvac_http_OpenSession", 1},
    {"uvac_http_CloseSession", 1},
    {"uvac_http_Get", 1},
    {"uvac_http_GetAsync", 1},
    {"uvac_http_Data", 1},
    {"uvac_http_RcvdCount", 1},
    {"uvac_http_GetHeader", 1},
    {"uvac_http_Header", 1},
    {"uvac_http_HeaderSection", 2},
    {"uvac_http_State", 1},
    {"uvac_http_StatusCode", 1},
    {"uvac_http_GetProperty", 2},
    {"uvac_http_Abort", 1},
    {"uvac_pop3_OpenSession", 1},
    {"uvac_pop3_CloseSession", 1},
    {"uvac_pop3_ConnectAndAuth", 1},
    {"uvac_pop3_Connect", 1},
    {"uvac_pop3_User", 1},
    {"uvac_pop3_Pass", 1},
    {"uvac_pop3_List", 1},
    {"uvac_pop3_Uidl", 1},
    {"uvac_pop3_Quit", 1},
    {"uvac_pop3_Retr", 2},
    {"uvac_pop3_Dele", 2},
    {"uvac_pop3_GetProperty", 2},
    {"uvac_pop3_SetProperty", 3},
    {"uvac_GetUserProp", 2},
    {"uvac_SetUserProp", 3},
    {"uvac_dbd_GetObjectProp", 2},
    {"uvac_preg_Match", -2},
    {"uvac_preg_Replace", 3},
    {"uvac_psql_Parse", 3},
    {"uvac_psql_Free", 1},
    {"uvac_psql_ErrorCount", 1},
    {"uvac_psql_UsedObjects", 3},
    {"uvac_psql_CommentBody", 1},
    {"uvac_psql_UnCommentBody", 1},
    {"uvac_CompressVar", 2},
    {"uvac_DecompressVar", 2},
    {"uvac_CompressFile", 6},
    {"uvac_DecompressFile", 6},
    {"uvac_smtp_SendMail", 14},
    {"uvac_GetUVAVersion", 0},
    {"uvac_uva_GetDatabaseProp", 2},
    {"uvac_uva_SetDatabaseProp", 3},
    {"uvac_uva_GetActiveDatabaseID", 0},
    {"uvac_uva_PerformAction", 3},
    {"uvac_uva_EditDBObject", 4},
};

}  // namespace

TUVABlockFunctions::TUVABlockFunctions() {
  int i = 0;
  for (const RowSpec& r : kRows) {
    TBlockFunc f;
    f.Name = r.Name;
    f.ParamCount = r.ParamCount;
    f.Kind = (f.Name == "uvac_EnableFeature" || f.Name == "uvac_DisableFeature") ? 0 : 1;
    f.Index = i++;
    upperNames_.push_back(AsciiUpper(f.Name));
    rows_.push_back(std::move(f));
  }
  sorted_.resize(rows_.size());
  for (std::size_t k = 0; k < sorted_.size(); ++k) sorted_[k] = static_cast<int>(k);
  std::sort(sorted_.begin(), sorted_.end(), [this](int a, int b) {
    return upperNames_[static_cast<std::size_t>(a)] < upperNames_[static_cast<std::size_t>(b)];
  });
}

const TBlockFunc* TUVABlockFunctions::Find(std::string_view name) const {
  if (name.size() < 5 || name.size() > 64) return nullptr;
  const std::string upper = AsciiUpper(name);
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), upper, [this](int a, const std::string& n) {
    return upperNames_[static_cast<std::size_t>(a)] < n;
  });
  if (it == sorted_.end() || upperNames_[static_cast<std::size_t>(*it)] != upper) return nullptr;
  return &rows_[static_cast<std::size_t>(*it)];
}

const TBlockFunc* TUVABlockFunctions::ByIndex(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

std::vector<std::string> TUVABlockFunctions::SortedNames() const {
  std::vector<std::string> r;
  for (int k : sorted_) r.push_back(rows_[static_cast<std::size_t>(k)].Name);
  return r;
}

const TUVABlockFunctions& BlockFunctions() {
  static const TUVABlockFunctions registry;
  return registry;
}

bool IsBlockFunctionName(std::string_view name) { return BlockFunctions().Find(name) != nullptr; }

}  // namespace tarnwick::block

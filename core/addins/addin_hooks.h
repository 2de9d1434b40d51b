// What the device session calls in the add-in manager: loading and unloading the add-ins of a
// device, the job events, the escape lists and the output stream filter. Every dispatcher does
// nothing and answers TRUE while the list is empty.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct AddinList;

BOOL Addin_LoadAll(PDEV* pdev, AddinList* pList);
void Addin_UnloadAll(AddinList* pList);
BOOL Addin_EnablePDEV(AddinList* pList, PVOID pExportedDevmode);
BOOL Addin_StartDoc(AddinList* pList, LPCWSTR pszDocName, DWORD dwJobId);
BOOL Addin_StartPage(AddinList* pList);
BOOL Addin_SendPage(AddinList* pList);
BOOL Addin_EndDoc(AddinList* pList, FLONG fl);
// Gives add-in i the address of apLists[i] (8 elements) for its escape codes.
BOOL Addin_GetEscapeLists(AddinList* pList, PVOID* apLists);
// Builds the PDEV's escape list (pAddinCallbacks) from the add-ins' blocks and frees them.
BOOL Addin_BuildEscapeList(PDEV* pdev, PVOID* apLists);
// Hands the add-ins of the old PDEV's list to the new one.
BOOL Addin_ResetPDEV(AddinList* pNewList, AddinList* pOldList);
// The output write offers the bytes here first; *pbHandled says whether a filter took them.
BOOL Addin_WriteStream(AddinList* pList, const void* pvBytes, DWORD cb, DWORD* pcbWritten, DWORD* pbHandled);

// desktop_win32.cpp -- message boxes, the dialog procedures of resources 101 and 102 and registry
// reads, on the system's USER32 and ADVAPI32.
#include <windows.h>

#include <string.h>

#include "platform/desktop.h"

int desk_message_box(const char* text, unsigned style) {
  // Button identifiers (IDOK 1 ... IDNO 7) to what the script sees; Cancel and failure give 0.
  static const int kButtonResults[8] = {0, 1, 0, 4, 5, 6, 2, 3};
  int button = MessageBoxExA(GetFocus(), text, "zekmake", style | MB_SETFOREGROUND,
                             MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL));
  return button >= 0 && button < 8 ? kButtonResults[button] : 0;
}

namespace {

// Each dialog's request carries its outcome: preset before the dialog starts, changed by its
// procedure (which finds the request under DWLP_USER), read when it has closed.

// Cancel and closing the window end either dialog alike: the outcome stays as preset.
int cancelled(HWND dialog, UINT message, WPARAM wparam) {
  if (message != WM_CLOSE && !(message == WM_COMMAND && LOWORD(wparam) == IDCANCEL)) return 0;
  EndDialog(dialog, IDCANCEL);
  return 1;
}

struct MenuRequest {
  const char* caption;
  const char* const* items;
  int count;
  int outcome;
};

INT_PTR CALLBACK menu_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (cancelled(dialog, message, wparam)) return TRUE;
  HWND list = GetDlgItem(dialog, IDC_ITEMS);
  switch (message) {
    case WM_INITDIALOG: {
      const MenuRequest* request = (const MenuRequest*)lparam;
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetWindowTextA(dialog, request->caption);
      for (int i = 0; i < request->count; i++)
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)request->items[i]);  // the list sorts them
      SetFocus(list);
      return FALSE;  // the focus is set already
    }
    case WM_COMMAND: {
      MenuRequest* request = (MenuRequest*)GetWindowLongPtrA(dialog, DWLP_USER);
      if (LOWORD(wparam) == IDC_ITEMS && HIWORD(wparam) == LBN_DBLCLK) {
        request->outcome = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wparam) == IDOK) {
        int chosen = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (chosen == LB_ERR) {
          MessageBoxA(dialog, "Must select an item", "Error", MB_OK);
        } else {
          request->outcome = chosen;
          EndDialog(dialog, IDOK);
        }
      }
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int desk_menu(const char* caption, const char* const* items, int count) {
  MenuRequest request = {caption, items, count, -1};
  DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_MENU), NULL, menu_proc,
                  (LPARAM)&request);
  return request.outcome;
}

namespace {

struct InputRequest {
  const char* caption;
  const char* initial;
  char* out;
  int outcome;
};

INT_PTR CALLBACK input_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (cancelled(dialog, message, wparam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      const InputRequest* request = (const InputRequest*)lparam;
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetWindowTextA(dialog, request->caption);
      SetDlgItemTextA(dialog, IDC_TEXT, request->initial);
      SetFocus(GetDlgItem(dialog, IDC_TEXT));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        InputRequest* request = (InputRequest*)GetWindowLongPtrA(dialog, DWLP_USER);
        request->out[0] = 0;
        GetDlgItemTextA(dialog, IDC_TEXT, request->out, kValueTextMax + 1);
        request->outcome = 1;
        EndDialog(dialog, IDOK);
      }
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int desk_input(const char* caption, const char* initial, char out[kValueTextMax + 1]) {
  InputRequest request = {caption, initial, out, 0};
  DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_INPUT), NULL, input_proc,
                  (LPARAM)&request);
  return request.outcome;
}

int desk_read_registry(int root, const char* key, const char* value, char out[kValueTextMax + 1],
                       unsigned* size) {
  static const HKEY kRootKeys[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CURRENT_CONFIG,
                                HKEY_USERS, HKEY_CLASSES_ROOT};
  HKEY opened;
  if (root < 0 || root >= 5 || RegOpenKeyExA(kRootKeys[root], key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return 0;
  // Read into a buffer of our own: after a failure (a value too long) its contents are undefined.
  char bytes[kValueTextMax + 1];
  DWORD got = kValueTextMax;
  LONG status = RegQueryValueExA(opened, value, NULL, NULL, (BYTE*)bytes, &got);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || got > kValueTextMax) return 0;
  memcpy(out, bytes, got);
  out[got] = 0;
  *size = got;
  return 1;
}


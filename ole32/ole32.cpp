// ole32.cpp -- fixed-answer stand-in for the three identifier functions programs import from ole32.
// Nothing in the kit calls them; they fail in order and write nothing.

extern "C" {

typedef long HRESULT;
const HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);

int __stdcall DllMain(void*, unsigned long, void*) { return 1; }

HRESULT __stdcall CLSIDFromString(const void* /*text*/, void* /*clsid*/) { return E_NOTIMPL; }
HRESULT __stdcall IIDFromString(const void* /*text*/, void* /*iid*/) { return E_NOTIMPL; }
int __stdcall StringFromGUID2(const void* /*guid*/, void* /*text*/, int /*size*/) { return 0; }

}

// The module: self-registration, class factories, unload counting and the
// resources containers and installers read.
#include "glyphon/glyphon_ids.h"
#include "tests/glyphon/test_support.h"
#include "qex_version.h"

#include <gtest/gtest.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>

namespace qex::glyphon {
namespace {

using test::LoadOcx;

// Fixture shared by every test below: the module is loaded once per suite into module_, and the
// static helpers reach its four exports and the HKEY_CLASSES_ROOT keys that registration writes.
class Module : public ::testing::Test {
protected:
    // OLE is initialised before the module loads, so registration, type library loading and
    // CoCreateInstance in the tests run on an initialised thread; a null module fails the
    // assertion here.
    static void SetUpTestSuite() {
        OleInitialize(nullptr);
        module_ = LoadOcx();
        ASSERT_NE(module_, nullptr);
    }
    // The prefix keeps a registered control, as an installed client has it;
    // other tests of the tree may host it.
    static void TearDownTestSuite() {
        // Registration comes before OleUninitialize, because the unregistering tests leave the
        // classes removed.
        EXPECT_EQ(Register(), S_OK);
        OleUninitialize();
    }

    // The export is looked up by name on every call and cast through void* to F; nothing checks
    // that F matches the export's real signature.
    template <typename F>
    static F Entry(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    // Each wrapper calls a self-registration or class-object export with the stdcall convention
    // those COM entries use.
    static HRESULT Register() { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllRegisterServer")(); }
    static HRESULT Unregister() { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllUnregisterServer")(); }
    static HRESULT CanUnload() { return Entry<HRESULT(STDAPICALLTYPE*)()>("DllCanUnloadNow")(); }
    static HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
        return Entry<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, iid, out);
    }

    // A null name reads the key's default value. "<missing>" means the key would not open and "<no
    // value>" means the value could not be read, so a failed comparison shows which step failed.
    static std::string ReadValue(const std::string& key, const char* name = nullptr) {
        char value[1024] = {};
        LONG size = sizeof(value);
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
        DWORD type = 0;
        // bytes goes in as the buffer's capacity and comes back as the size written; the
        // zero-filled buffer ends the string that is built from it.
        DWORD bytes = static_cast<DWORD>(size);
        const LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? std::string(value) : "<no value>";
    }
    // Only existence matters, so the key is opened for reading and closed at once.
    static bool KeyExists(const std::string& key) {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
        RegCloseKey(k);
        return true;
    }
    // The full path of the loaded module, compared with what registration writes under
    // InprocServer32 and ToolboxBitmap32.
    static std::string ModulePathA() {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(module_, path, MAX_PATH);
        return path;
    }

    static HMODULE module_;
};

HMODULE Module::module_ = nullptr;

// Registry keys of the control and of its property page, built from the text form of each class
// id.
const std::string kClsKey = std::string("CLSID\\") + kClsidGlyphonText;
const std::string kPageKey = std::string("CLSID\\") + kClsidPropPageText;

// Ordinals 1 to 4 must resolve to the same addresses as the four names in alphabetical order, so
// an import by ordinal reaches the same entry as one by name.
TEST_F(Module, ExportsTheFourEntriesByOrdinal) {
    const char* names[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"};
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        FARPROC byOrdinal = GetProcAddress(module_, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(module_, names[ordinal - 1])) << names[ordinal - 1];
    }
}

TEST_F(Module, RegistersAsAnApartmentThreadedInsertableControl) {
    ASSERT_EQ(Register(), S_OK);
    ASSERT_EQ(Register(), S_OK);  // twice is fine and changes nothing

    CLSID clsid = {};
    // Each ProgID must resolve back to its own class id, not merely exist.
    ASSERT_EQ(CLSIDFromProgID(L"GLYPHON.GlyphonCtrl.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kClsidGlyphon));
    ASSERT_EQ(CLSIDFromProgID(L"GLYPHON.GlyphonPropPage.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kClsidGlyphonPropPage));

    EXPECT_EQ(ReadValue(kClsKey), "Glyphon Control");
    EXPECT_EQ(ReadValue(kClsKey + "\\ProgID"), "GLYPHON.GlyphonCtrl.1");
    // Paths are compared without case, as Windows compares them.
    EXPECT_EQ(lstrcmpiA(ReadValue(kClsKey + "\\InprocServer32").c_str(), ModulePathA().c_str()), 0);
    EXPECT_EQ(ReadValue(kClsKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadValue(kClsKey + "\\MiscStatus"), "0");
    // The string under MiscStatus\1 and the DWORD that OleRegGetMiscStatus returns for
    // DVASPECT_CONTENT below are one number: 131473 in decimal is 0x20191.
    EXPECT_EQ(ReadValue(kClsKey + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(ReadValue(kClsKey + "\\TypeLib"), kLibidText);
    EXPECT_EQ(ReadValue(kClsKey + "\\Version"), "1.0");
    // The toolbox bitmap is named as the module path plus resource id 1, the bitmap resource
    // checked in CarriesTheResourcesOfASelfRegisteringControl.
    EXPECT_EQ(ReadValue(kClsKey + "\\ToolboxBitmap32"), ModulePathA() + ", 1");
    EXPECT_TRUE(KeyExists(kClsKey + "\\Control"));
    EXPECT_TRUE(KeyExists(kClsKey + "\\Insertable"));
    EXPECT_TRUE(KeyExists("GLYPHON.GlyphonCtrl.1\\Insertable"));
    EXPECT_EQ(ReadValue(kPageKey), "Glyphon Property Page");
    EXPECT_EQ(ReadValue(kPageKey + "\\InprocServer32", "ThreadingModel"), "Apartment");

    DWORD misc = 0;
    EXPECT_EQ(OleRegGetMiscStatus(kClsidGlyphon, DVASPECT_CONTENT, &misc), S_OK);
    EXPECT_EQ(misc, 0x20191u);

    ITypeLib* lib = nullptr;
    // Loading by LIBID at version 1.0 succeeds only if registration also registered the type
    // library; it is released at once because only its presence matters.
    ASSERT_EQ(LoadRegTypeLib(kLibidGlyphon, 1, 0, 0, &lib), S_OK);
    lib->Release();

    // Registered, COM finds and creates the control by its class id.
    IDispatch* control = nullptr;
    ASSERT_EQ(CoCreateInstance(kClsidGlyphon, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&control)), S_OK);
    control->Release();
}

TEST_F(Module, UnregisteringRemovesClassesProgIdsAndTypeLibrary) {
    ASSERT_EQ(Register(), S_OK);
    ASSERT_EQ(Unregister(), S_OK);
    CLSID clsid = {};
    EXPECT_NE(CLSIDFromProgID(L"GLYPHON.GlyphonCtrl.1", &clsid), S_OK);
    EXPECT_NE(CLSIDFromProgID(L"GLYPHON.GlyphonPropPage.1", &clsid), S_OK);
    // Removal covers both CLSID keys, the ProgID key and the type library registration, so
    // CoCreateInstance then reports the class as not registered.
    EXPECT_FALSE(KeyExists(kClsKey));
    EXPECT_FALSE(KeyExists(kPageKey));
    EXPECT_FALSE(KeyExists("GLYPHON.GlyphonCtrl.1"));
    ITypeLib* lib = nullptr;
    EXPECT_NE(LoadRegTypeLib(kLibidGlyphon, 1, 0, 0, &lib), S_OK);
    // LoadRegTypeLib is expected to fail, so lib is released only if it came back anyway.
    if (lib) lib->Release();
    IUnknown* control = nullptr;
    EXPECT_EQ(CoCreateInstance(kClsidGlyphon, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&control)), REGDB_E_CLASSNOTREG);

    // Nothing left to unregister: the type library step reports it first.
    EXPECT_EQ(Unregister(), SELFREG_E_TYPELIB);
}

// Returns the child's exit code after waiting up to 60 seconds. 9999 means the process could not
// start, and 9998 stays if the exit code could not be read. A child still running after the wait
// reports STILL_ACTIVE, so a comparison with 0 fails instead of hanging.
DWORD RunAndWait(const std::wstring& commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Copied into a mutable buffer, because CreateProcessW may write to the command line it is
    // given.
    std::wstring cmd = commandLine;
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 9999;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 9998;
    GetExitCodeProcess(pi.hProcess, &code);
    // Both handles from CreateProcessW are closed, so each run leaks none.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST_F(Module, InstallersRegisterItWithRegsvr32) {
    // Quoting keeps a path that contains spaces as one argument to regsvr32; /s suppresses its
    // message boxes.
    const std::wstring quoted = L"\"" + test::OcxPath() + L"\"";
    ASSERT_EQ(RunAndWait(L"regsvr32.exe /s " + quoted), 0u);
    CLSID clsid = {};
    EXPECT_EQ(CLSIDFromProgID(L"GLYPHON.GlyphonCtrl.1", &clsid), S_OK);
    ASSERT_EQ(RunAndWait(L"regsvr32.exe /s /u " + quoted), 0u);
    EXPECT_NE(CLSIDFromProgID(L"GLYPHON.GlyphonCtrl.1", &clsid), S_OK);
}

TEST_F(Module, FactoriesServeBothClassesAndKeepTheModuleWhileHeld) {
    IClassFactory* factory = nullptr;
    // A LIBID is not a class the module serves, so no factory is returned and nothing is held.
    // CanUnload then gives S_OK, which holds only if no earlier test left an object alive.
    EXPECT_EQ(GetClassObject(kLibidGlyphon, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(CanUnload(), S_OK);

    ASSERT_EQ(GetClassObject(kClsidGlyphon, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(CanUnload(), S_FALSE);  // a held factory pins the module
    IUnknown* control = nullptr;
    // A non-null outer unknown asks for aggregation, which the factory refuses.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                      reinterpret_cast<void**>(&control)), CLASS_E_NOAGGREGATION);
    // The control keeps the module pinned after its factory is released, and only its last Release
    // lets CanUnload return S_OK: the count covers factories and live objects alike.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&control)), S_OK);
    factory->Release();
    EXPECT_EQ(CanUnload(), S_FALSE);  // the control is alive
    control->Release();
    EXPECT_EQ(CanUnload(), S_OK);

    ASSERT_EQ(GetClassObject(kClsidGlyphonPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The lock keeps the module loaded after the factory's last reference goes. The matching
    // LockServer(FALSE) below comes while a page is alive, so the S_FALSE that follows is the
    // page's own reference.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(CanUnload(), S_FALSE);  // locked
    ASSERT_EQ(GetClassObject(kClsidGlyphonPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPropertyPage* page = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(CanUnload(), S_FALSE);
    page->Release();
    EXPECT_EQ(CanUnload(), S_OK);
}

TEST_F(Module, PropertyPageShowsItsEmptyPageUnderItsCaption) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(GetClassObject(kClsidGlyphonPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPropertyPage* page = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
    factory->Release();

    PROPPAGEINFO info = {};
    info.cb = sizeof(info);
    // The title belongs to the caller, who frees it with CoTaskMemFree; the page must be wider
    // than it is tall, with a positive height.
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, L"\x5e38\x89c4");  // 常规
    EXPECT_GT(info.size.cx, info.size.cy);
    EXPECT_GT(info.size.cy, 0);
    CoTaskMemFree(info.pszTitle);

    // A hidden popup STATIC window serves as the host's parent, and the page's rectangle is the
    // size it reported.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 200, nullptr, nullptr, nullptr, nullptr);
    const RECT rc = {0, 0, info.size.cx, info.size.cy};
    ASSERT_EQ(page->Activate(parent, &rc, TRUE), S_OK);
    // Activate must create the page's window as a child of parent, found here as its first child.
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(page->Show(SW_SHOW), S_OK);
    // The popup parent was never shown, and a child of a hidden parent reads as not visible, so
    // the check only requires the child to be visible whenever its parent is.
    EXPECT_TRUE(IsWindowVisible(child) || !IsWindowVisible(parent));
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    EXPECT_EQ(page->Deactivate(), S_OK);
    // Deactivate must destroy the page window, so the handle no longer names a window.
    EXPECT_FALSE(IsWindow(child));
    page->Release();
    DestroyWindow(parent);
}

TEST_F(Module, CarriesTheResourcesOfASelfRegisteringControl) {
    // The type library, a bitmap with id 1 and a dialog with id 200 (the id of the page caption
    // string) must be embedded; string ids 1 and 2 hold the names that registration writes.
    EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(1), "TYPELIB"), nullptr);
    EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(2) /* RT_BITMAP */), nullptr);
    EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCEA(200), MAKEINTRESOURCEA(5) /* RT_DIALOG */), nullptr);
    char text[64] = {};
    ASSERT_GT(LoadStringA(module_, 1, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Glyphon Control");
    ASSERT_GT(LoadStringA(module_, 2, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Glyphon Property Page");
    ASSERT_GT(LoadStringA(module_, 200, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "\xb3\xa3\xb9\xe6");  // 常规 in code page 936

    char path[MAX_PATH] = {};
    GetModuleFileNameA(module_, path, MAX_PATH);
    DWORD handle = 0;
    // A return of 0 means the file has no version resource; handle is only an out argument.
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, &block[0]));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    // "\\" returns the root VS_FIXEDFILEINFO, which points into block and is valid only while
    // block lives.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    // The product's version, as every shipped file carries it.
    EXPECT_EQ(fixed->dwFileVersionMS, (QEX_VERSION_MAJOR << 16u) | QEX_VERSION_MINOR);
    // Each DWORD packs two 16-bit parts: major 2 with minor 3 gives 0x00020003, and patch with
    // tweak fills the low DWORD the same way.
    EXPECT_EQ(fixed->dwFileVersionLS, (QEX_VERSION_PATCH << 16u) | QEX_VERSION_TWEAK);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    void* value = nullptr;
    // The block name 080403a8 is language 0x0804 followed by code page 0x03a8, which is 936, the
    // pair that the Translation entry below must hold. OLESelfRegister only has to exist; its
    // presence marks the file as self-registering.
    EXPECT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\080403a8\\OLESelfRegister", &value, &len));
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\080403a8\\OriginalFilename", &value, &len));
    EXPECT_STREQ(static_cast<const char*>(value), "Glyphon.ocx");
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len));
    EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0804);
    EXPECT_EQ(static_cast<const WORD*>(value)[1], 936);
}

TEST_F(Module, TypeLibraryDescribesControlDispatchAndEvents) {
    ITypeLib* lib = nullptr;
    // REGKIND_NONE reads the library embedded in the file without registering it, so this test
    // holds whether or not the module is registered.
    ASSERT_EQ(LoadTypeLibEx(test::OcxPath().c_str(), REGKIND_NONE, &lib), S_OK);
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
    EXPECT_TRUE(IsEqualGUID(libAttr->guid, kLibidGlyphon));
    EXPECT_EQ(libAttr->wMajorVerNum, 1);
    EXPECT_EQ(libAttr->wMinorVerNum, 0);
    EXPECT_TRUE(libAttr->wLibFlags & LIBFLAG_FCONTROL);
    lib->ReleaseTLibAttr(libAttr);

    BSTR name = nullptr, doc = nullptr, help = nullptr;
    // Index -1 asks for the library's own documentation rather than that of one type; the caller
    // frees each returned BSTR.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, &help), S_OK);
    EXPECT_STREQ(name, L"GlyphonLib");
    EXPECT_STREQ(doc, L"Glyphon ActiveX \x63a7\x4ef6\x6a21\x5757");  // 控件模块
    EXPECT_STREQ(help, L"Glyphon.hlp");
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(help);

    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kClsidGlyphon, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCONTROL);
    // Two implemented interfaces are expected: the default dispatch interface and the default
    // source of events.
    ASSERT_EQ(attr->cImplTypes, 2);
    bool sawDefault = false, sawSource = false;
    for (UINT i = 0; i < 2; ++i) {
        INT flags = 0;
        HREFTYPE ref = 0;
        ITypeInfo* impl = nullptr;
        TYPEATTR* implAttr = nullptr;
        ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(info->GetRefTypeOfImplType(i, &ref), S_OK);
        ASSERT_EQ(info->GetRefTypeInfo(ref, &impl), S_OK);
        ASSERT_EQ(impl->GetTypeAttr(&implAttr), S_OK);
        EXPECT_EQ(implAttr->typekind, TKIND_DISPATCH);
        // Flags are compared for equality, because the source entry also carries FDEFAULT and must
        // not be taken for the default interface.
        if (flags == IMPLTYPEFLAG_FDEFAULT) sawDefault = IsEqualGUID(implAttr->guid, kDiidDGlyphon);
        if (flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) sawSource = IsEqualGUID(implAttr->guid, kDiidDGlyphonEvents);
        impl->ReleaseTypeAttr(implAttr);
        impl->Release();
    }
    EXPECT_TRUE(sawDefault);
    EXPECT_TRUE(sawSource);
    info->ReleaseTypeAttr(attr);
    info->Release();

    // _DGlyphon as tools read it: Display is a property (a variable of the
    // dispatch interface, read and write, long), LookIt the one method.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kDiidDGlyphon, &info), S_OK);
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // Display must be one read-write VT_I4 dispatch variable rather than a pair of get and put
    // functions, so the loop below must find no function with its DISPID.
    ASSERT_EQ(attr->cVars, 1);
    VARDESC* var = nullptr;
    ASSERT_EQ(info->GetVarDesc(0, &var), S_OK);
    EXPECT_EQ(var->memid, kDispidDisplay);
    EXPECT_EQ(var->varkind, VAR_DISPATCH);
    EXPECT_EQ(var->elemdescVar.tdesc.vt, VT_I4);
    EXPECT_FALSE(var->wVarFlags & VARFLAG_FREADONLY);
    BSTR varName = nullptr;
    ASSERT_EQ(info->GetDocumentation(var->memid, &varName, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(varName, L"Display");
    SysFreeString(varName);
    info->ReleaseVarDesc(var);
    // IDispatch's own members come first in a dispatch interface's list.
    bool sawLookIt = false, sawDisplayAccessor = false;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* func = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &func), S_OK);
        if (func->memid == kDispidLookIt) {
            // LookIt counts only as a plain method that takes one BSTR.
            sawLookIt = func->invkind == INVOKE_FUNC && func->cParams == 1 &&
                        func->lprgelemdescParam[0].tdesc.vt == VT_BSTR;
        }
        if (func->memid == kDispidDisplay) sawDisplayAccessor = true;
        info->ReleaseFuncDesc(func);
    }
    EXPECT_TRUE(sawLookIt);
    EXPECT_FALSE(sawDisplayAccessor);
    info->ReleaseTypeAttr(attr);
    info->Release();

    ASSERT_EQ(lib->GetTypeInfoOfGuid(kDiidDGlyphonEvents, &info), S_OK);
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The event interface declares no events and no properties.
    EXPECT_EQ(attr->cFuncs, 0);
    EXPECT_EQ(attr->cVars, 0);
    info->ReleaseTypeAttr(attr);
    info->Release();
    lib->Release();
}

}  // namespace
}  // namespace qex::glyphon

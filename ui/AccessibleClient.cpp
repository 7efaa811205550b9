#include "AccessibleClient.h"

#include "ComPtr.h"
#include "WindowTexts.h"
#include "platform/SystemLibraries.h"

#include <oleacc.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Spelled out: with static linking, the libraries' IID_IAccessible can resolve to an import stub.
const IID AccessibleInterface = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);

struct OleaccFunctions {
    CreateStdAccessibleObjectFn createStdAccessibleObject;
    LresultFromObjectFn lresultFromObject;
};

// oleacc.dll is loaded only when a reader first asks, and from the system folder only, so that no copy
// planted beside the program is taken for it.
const OleaccFunctions& Oleacc()
{
    static const OleaccFunctions functions = [] {
        const HMODULE module = LoadSystemLibrary(L"oleacc.dll");
        return OleaccFunctions{LibraryFunction<CreateStdAccessibleObjectFn>(module, "CreateStdAccessibleObject"),
                               LibraryFunction<LresultFromObjectFn>(module, "LresultFromObject")};
    }();
    return functions;
}

VARIANT ChildIdVariant(LONG id)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = id;
    return variant;
}

HRESULT TextAnswer(const wchar_t* text, BSTR* answer)
{
    *answer = SysAllocString(text);
    return *answer != nullptr ? S_OK : E_OUTOFMEMORY;
}

// VARIANTs that this list owns and clears.
class VariantList {
public:
    VariantList() = default;
    ~VariantList() { Clear(); }
    VariantList(VariantList&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    VariantList(const VariantList&) = delete;
    VariantList& operator=(const VariantList&) = delete;

    void Add(const VARIANT& owned) { items_.push_back(owned); }
    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    VARIANT& operator[](std::size_t index) { return items_[index]; }
    VARIANT& Back() { return items_.back(); }
    void Clear()
    {
        for (VARIANT& item : items_) {
            VariantClear(&item);
        }
        items_.clear();
    }

private:
    std::vector<VARIANT> items_;
};

// A copy for the caller, who owns it (an object in it gets a reference of its own).
HRESULT CopyForCaller(VARIANT& source, VARIANT* answer)
{
    VariantInit(answer);
    return VariantCopy(answer, &source);
}

class AccessibleClient final : public IAccessible, public IOleWindow, public IEnumVARIANT {
public:
    AccessibleClient(HWND window, IAccessible* standard, std::shared_ptr<AccessibleButtonLink> link, ULONG position = 0)
        : window_(window), standard_(standard), link_(std::move(link)), position_(position)
    {
        standard_->AddRef();
    }
    AccessibleClient(const AccessibleClient&) = delete;
    AccessibleClient& operator=(const AccessibleClient&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, AccessibleInterface)) {
            *object = static_cast<IAccessible*>(this);
        } else if (IsEqualIID(iid, IID_IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else if (IsEqualIID(iid, IID_IEnumVARIANT)) {
            *object = static_cast<IEnumVARIANT*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IDispatch: readers call IAccessible directly; no type information is offered.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible: the button's child id answers here, everything else the standard object.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        *count = StandardChildCount() + (Button() != nullptr ? 1 : 0);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        if (!IsButton(child)) {
            return standard_->get_accChild(child, object);
        }
        *object = nullptr;  // a simple element: the parent answers for it
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!IsButton(child)) {
            return standard_->get_accName(child, name);
        }
        return TextAnswer(Button()->Caption().c_str(), name);
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (!IsButton(child)) {
            return standard_->get_accValue(child, value);
        }
        *value = nullptr;
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (!IsButton(child)) {
            return standard_->get_accDescription(child, description);
        }
        *description = nullptr;
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!IsButton(child)) {
            return standard_->get_accRole(child, role);
        }
        *role = ChildIdVariant(ROLE_SYSTEM_PUSHBUTTON);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!IsButton(child)) {
            return standard_->get_accState(child, state);
        }
        LONG flags = 0;
        if (Button()->Pressed()) {
            flags |= STATE_SYSTEM_PRESSED;
        }
        if (!IsWindowEnabled(window_)) {
            flags |= STATE_SYSTEM_UNAVAILABLE;
        }
        if (!IsWindowVisible(window_)) {
            flags |= STATE_SYSTEM_INVISIBLE;
        }
        *state = ChildIdVariant(flags);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        if (!IsButton(child)) {
            return standard_->get_accHelp(child, help);
        }
        *help = nullptr;
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) override
    {
        if (!IsButton(child)) {
            return standard_->get_accHelpTopic(helpFile, child, topic);
        }
        *helpFile = nullptr;
        *topic = 0;
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        if (!IsButton(child)) {
            return standard_->get_accKeyboardShortcut(child, shortcut);
        }
        return TextAnswer(WindowText::ButtonShortcut, shortcut);
    }

    // The button never has the focus nor is selected: the standard object answers for the window.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        return standard_->get_accSelection(selection);
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (!IsButton(child)) {
            return standard_->get_accDefaultAction(child, action);
        }
        return TextAnswer(WindowText::ButtonDefaultAction, action);
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        if (!IsButton(child)) {
            return standard_->accSelect(flags, child);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        if (!IsButton(child)) {
            return standard_->accLocation(left, top, width, height, child);
        }
        const RECT onScreen = ButtonOnScreen();
        *left = onScreen.left;
        *top = onScreen.top;
        *width = onScreen.right - onScreen.left;
        *height = onScreen.bottom - onScreen.top;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        VariantInit(end);
        const LONG buttonId = ButtonId();
        if (buttonId == 0) {
            return standard_->accNavigate(direction, start, end);
        }
        const bool fromSelf = start.vt == VT_I4 && start.lVal == CHILDID_SELF;
        if (fromSelf && direction == NAVDIR_FIRSTCHILD) {
            VariantList children = Children();
            return CopyForCaller(children[0], end);
        }
        if (fromSelf && direction == NAVDIR_LASTCHILD) {
            *end = ChildIdVariant(buttonId);
            return S_OK;
        }
        // The button comes after the standard object's children.
        const bool fromLastStandardChild = start.vt == VT_I4 && start.lVal == buttonId - 1 && buttonId > 1;
        if (fromLastStandardChild && direction == NAVDIR_NEXT) {
            *end = ChildIdVariant(buttonId);
            return S_OK;
        }
        if (!IsButton(start)) {
            return standard_->accNavigate(direction, start, end);
        }
        if (direction == NAVDIR_PREVIOUS && buttonId > 1) {
            VariantList children = StandardChildren();
            if (!children.Empty()) {
                return CopyForCaller(children.Back(), end);
            }
        }
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
            return E_INVALIDARG;  // a simple element has no children
        }
        return S_FALSE;  // nothing further that way
    }

    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override
    {
        const RECT onScreen = ButtonOnScreen();
        if (Button() != nullptr && IsWindowVisible(window_) && PtInRect(&onScreen, POINT{x, y})) {
            *found = ChildIdVariant(ButtonId());
            return S_OK;
        }
        return standard_->accHitTest(x, y, found);
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        if (!IsButton(child)) {
            return standard_->accDoDefaultAction(child);
        }
        // A disabled window takes no click either (a dialog or a message box of ours is open).
        if (!IsWindowEnabled(window_)) {
            return E_FAIL;
        }
        return PostMessageW(window_, WmPressButton, 0, 0) ? S_OK : E_FAIL;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

    // IOleWindow: the window the object belongs to (WindowFromAccessibleObject).
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IEnumVARIANT: the children in order (AccessibleChildren asks this way).
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override
    {
        VariantList children = Children();
        ULONG taken = 0;
        while (taken < count && position_ < children.Size()) {
            const HRESULT copied = CopyForCaller(children[position_], &items[taken]);
            if (FAILED(copied)) {
                break;
            }
            ++position_;
            ++taken;
        }
        if (fetched != nullptr) {
            *fetched = taken;
        }
        return taken == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        const ULONG size = static_cast<ULONG>(Children().Size());
        const bool all = count <= size - std::min(position_, size);
        position_ = all ? position_ + count : size;
        return all ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override
    {
        auto* clone = new (std::nothrow) AccessibleClient(window_, standard_, link_, position_);
        *copy = clone;
        return clone != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~AccessibleClient() { standard_->Release(); }

    // Null once the window has gone.
    const SpeedButton* Button() const { return IsWindow(window_) ? link_->button : nullptr; }

    LONG StandardChildCount() const
    {
        LONG count = 0;
        return SUCCEEDED(standard_->get_accChildCount(&count)) ? count : 0;
    }

    // After the standard object's children; 0 when there is no button.
    LONG ButtonId() const { return Button() != nullptr ? StandardChildCount() + 1 : 0; }

    bool IsButton(const VARIANT& child) const
    {
        const LONG buttonId = ButtonId();
        return buttonId != 0 && child.vt == VT_I4 && child.lVal == buttonId;
    }

    RECT ButtonOnScreen() const
    {
        const SpeedButton* button = Button();
        RECT onScreen = button != nullptr ? button->Bounds() : RECT{};
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
        return onScreen;
    }

    // The standard object's children in its order: from its enumerator where it has one (Wine's answers no
    // get_accChild), else by index, as AccessibleChildren takes them.
    VariantList StandardChildren() const
    {
        VariantList children;
        const LONG count = StandardChildCount();
        if (count <= 0) {
            return children;
        }
        ComPtr<IEnumVARIANT> enumerator;
        if (SUCCEEDED(standard_->QueryInterface(IID_IEnumVARIANT, enumerator.ReceiveVoid())) &&
            SUCCEEDED(enumerator->Reset())) {
            std::vector<VARIANT> items(static_cast<std::size_t>(count));
            for (VARIANT& item : items) {
                VariantInit(&item);
            }
            ULONG fetched = 0;
            const HRESULT result = enumerator->Next(static_cast<ULONG>(count), items.data(), &fetched);
            for (ULONG i = 0; i < items.size(); ++i) {
                if (SUCCEEDED(result) && i < fetched) {
                    children.Add(items[i]);
                } else {
                    VariantClear(&items[i]);
                }
            }
            if (SUCCEEDED(result)) {
                return children;
            }
            children.Clear();
        }
        for (LONG id = 1; id <= count; ++id) {
            IDispatch* object = nullptr;
            if (standard_->get_accChild(ChildIdVariant(id), &object) == S_OK && object != nullptr) {
                VARIANT item;
                VariantInit(&item);
                item.vt = VT_DISPATCH;
                item.pdispVal = object;
                children.Add(item);
            } else {
                children.Add(ChildIdVariant(id));
            }
        }
        return children;
    }

    VariantList Children() const
    {
        VariantList children = StandardChildren();
        if (const LONG buttonId = ButtonId()) {
            children.Add(ChildIdVariant(buttonId));
        }
        return children;
    }

    LONG references_ = 1;
    const HWND window_;
    IAccessible* const standard_;
    const std::shared_ptr<AccessibleButtonLink> link_;
    ULONG position_;
};

}  // namespace

LRESULT AccessibleClientResult(HWND window, WPARAM wParam, const std::shared_ptr<AccessibleButtonLink>& link)
{
    const OleaccFunctions& oleacc = Oleacc();
    if (oleacc.createStdAccessibleObject == nullptr || oleacc.lresultFromObject == nullptr) {
        return 0;
    }
    ComPtr<IAccessible> standard;
    if (FAILED(oleacc.createStdAccessibleObject(window, OBJID_CLIENT, AccessibleInterface, standard.ReceiveVoid()))) {
        return 0;
    }
    auto* client = new (std::nothrow) AccessibleClient(window, standard.Get(), link);
    if (client == nullptr) {
        return 0;
    }
    // The reader's reference comes from LresultFromObject; ours goes.
    const LRESULT result = oleacc.lresultFromObject(AccessibleInterface, wParam, static_cast<IAccessible*>(client));
    client->Release();
    return result > 0 ? result : 0;
}

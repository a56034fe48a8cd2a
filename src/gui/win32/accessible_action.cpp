/*
 * Gives assistive technology an accessible object for a control the program draws itself.
 * answer_get_object takes the system's standard object for the window, wraps it in an
 * AccessibleAction and hands that to the asker as the reply to WM_GETOBJECT. The wrapper answers
 * name, role, state, child count and default action from the window handle and the role, and
 * forwards most other questions to the standard object it owns. A request to act goes back to the
 * control as a posted ACCESSIBLE_ACT message. The object lives by its reference count, so it may
 * outlast both the call and the control.
 */
#include "gui/win32/accessible_action.h"

#include <oleacc.h>

#include <atomic>
#include <string>

namespace quibex {

namespace {

// The type is checked as well as the number: CHILDID_SELF is 0, so an empty VARIANT filled with
// zeros would otherwise pass for the control itself.
bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// COM objects end through Release, never through a pointer to their interface: the interface
// has no virtual destructor, by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The accessible object of one control. It holds only the window handle, never the control:
// a screen reader may keep it after the control is gone, and then every answer is an error.
class AccessibleAction final : public IAccessible {
  public:
    // Takes over the caller's reference to `standard`, which must not be null; the destructor
    // releases it. The new object starts with one reference, the creator's.
    AccessibleAction(HWND control, AccessibleRole role, IAccessible* standard)
        : control_(control), role_(role), standard_(standard) {}
    AccessibleAction(const AccessibleAction&) = delete;
    AccessibleAction& operator=(const AccessibleAction&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        // One pointer serves all three ids, because IAccessible derives from IDispatch and that
        // from IUnknown.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
            IsEqualIID(id, IID_IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            // The pointer handed out carries a reference of its own, which the receiver must
            // release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because no member may be read after `delete this`.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch: scripting clients go through the standard object's type information.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* bad_argument) override {
        return standard_->Invoke(member, id, locale, flags, params, result, exception,
                                 bad_argument);
    }

    // What the control itself says.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr)
            return E_POINTER;
        *name = nullptr;
        // The output is already null here, so a failed call leaves the caller nothing to free.
        if (const HRESULT asked = ask(child); FAILED(asked))
            return asked;
        const int length = GetWindowTextLengthW(control_);
        // One character more than the text, for the terminator GetWindowTextW writes: a label of 6
        // characters gets a buffer of 7, and the call returns 6. The text is then cut to what was
        // really copied, as the length asked for before can be larger than that.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(control_, text.data(), length + 1)));
        *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        // An empty label still yields an allocated, empty BSTR and so S_OK; null means that the
        // allocation failed.
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return answer_number(
            child, role, role_ == AccessibleRole::link ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_PUSHBUTTON);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        // The flags add up: a visible, enabled link with the keyboard reports linked, focusable
        // and focused, while a disabled one reports linked and unavailable and is not called
        // focusable.
        LONG flags = role_ == AccessibleRole::link ? STATE_SYSTEM_LINKED : 0;
        if (!IsWindowVisible(control_))
            flags |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(control_)) {
            flags |= STATE_SYSTEM_UNAVAILABLE;
        } else {
            flags |= STATE_SYSTEM_FOCUSABLE;
            // Asked from the reader's thread: GetFocus would only see that thread's focus.
            GUITHREADINFO info{};
            // GetGUIThreadInfo fails unless the structure states its own size.
            info.cbSize = sizeof info;
            if (GetGUIThreadInfo(GetWindowThreadProcessId(control_, nullptr), &info) &&
                info.hwndFocus == control_)
                flags |= STATE_SYSTEM_FOCUSED;
        }
        // The child and the window are checked only here; for a control that is gone the flags
        // gathered above are dropped and the answer is an error.
        return answer_number(child, state, flags);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (action == nullptr)
            return E_POINTER;
        *action = nullptr;
        if (const HRESULT asked = ask(child); FAILED(asked))
            return asked;
        *action = SysAllocString(role_ == AccessibleRole::link ? L"Jump" : L"Press");
        return *action != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (const HRESULT asked = ask(child); FAILED(asked))
            return asked;
        // Refused at once so that the asker learns of it. The control checks again when the
        // message arrives, since it may be disabled in between.
        if (!IsWindowEnabled(control_))
            return E_FAIL;
        // S_OK means that the request was queued, not that the command has run or succeeded.
        return PostMessageW(control_, ACCESSIBLE_ACT, 0, 0) ? S_OK : E_FAIL;
    }

    // Everything else as for any window.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        // The control is a single element without parts, so this is answered here and not by the
        // standard object.
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    // Name and value cannot be set from outside; the label changes only through the control.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    // Private, so that the object can end only through Release: one on the stack or a delete from
    // outside does not compile.
    ~AccessibleAction() { standard_->Release(); }

    // Whether a question about `child` can be answered: only the control itself is asked of,
    // and only while its window exists.
    HRESULT ask(const VARIANT& child) const {
        if (!is_self(child))
            return E_INVALIDARG;
        return IsWindow(control_) ? S_OK : E_FAIL;
    }
    // The common end of the numeric answers. The output is made an empty VARIANT before the
    // checks, so a caller that clears it after an error finds it valid.
    HRESULT answer_number(const VARIANT& child, VARIANT* out, LONG value) const {
        if (out == nullptr)
            return E_POINTER;
        VariantInit(out);
        if (const HRESULT asked = ask(child); FAILED(asked))
            return asked;
        out->vt = VT_I4;
        out->lVal = value;
        return S_OK;
    }

    HWND control_;
    AccessibleRole role_;
    IAccessible* standard_;
    // Atomic because references may be taken and dropped on different threads. The initial 1 is
    // the reference answer_get_object releases at its end.
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace

// Cutting lparam to 32 bits makes the comparison independent of how it was widened: OBJID_CLIENT
// is -4, and both 0x00000000FFFFFFFC and 0xFFFFFFFFFFFFFFFC become -4.
LRESULT answer_get_object(HWND control, AccessibleRole role, WPARAM wparam, LPARAM lparam) {
    // The object id arrives as a 32-bit value in a 64-bit parameter.
    if (static_cast<LONG>(static_cast<DWORD>(lparam)) != OBJID_CLIENT)
        return 0;
    IAccessible* standard = nullptr;
    // Without a standard object there is nothing to forward to, so 0 leaves the answer to the
    // window's default handling.
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&standard))) ||
        standard == nullptr)
        return 0;
    // From here the wrapper owns `standard`; it must not be released separately.
    auto* object = new AccessibleAction(control, role, standard);
    const LRESULT answer = LresultFromObject(IID_IAccessible, wparam, object);
    // LresultFromObject holds its own reference until the asker takes the object.
    object->Release();
    // A negative value is a failed HRESULT and not a usable reply, so it becomes 0 as well.
    return answer < 0 ? 0 : answer;
}

}  // namespace quibex

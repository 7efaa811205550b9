#ifndef JAROKONV_COM_PTR_H
#define JAROKONV_COM_PTR_H

// Owns one reference to a COM object and releases it when it goes out of scope, so that every way out of
// a function (early return, failure, exception) releases what it had obtained.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }

    // For functions that hand out a new reference through a void** out-parameter.
    void** ReceiveVoid()
    {
        Reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    // For functions that hand out a new reference through an Interface** out-parameter.
    Interface** Receive()
    {
        Reset();
        return &pointer_;
    }

    void Reset()
    {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }

private:
    Interface* pointer_ = nullptr;
};

#endif

#pragma once
// A shared holder of an object with a count on the heap. A count below 0 means that one
// holder has already deleted the object while |count| other holders remain.

namespace Zarvel {

template <typename T> class SmartPointer {
public:
    explicit SmartPointer(T* object = nullptr) : object_(object), count_(object ? new int(1) : nullptr) {}
    SmartPointer(const SmartPointer& other) : object_(other.object_), count_(other.count_) { share(); }
    SmartPointer& operator=(const SmartPointer& other) {
        if (this != &other) {
            release();
            object_ = other.object_;
            count_ = other.count_;
            share();
        }
        return *this;
    }
    virtual ~SmartPointer() { release(); }

    // No object, or the object has been deleted by another holder.
    virtual bool isNull() const { return object_ == nullptr || count_ == nullptr || *count_ < 1; }
    virtual void reset() { release(); }
    // Deletes the object at once for every holder; the others then see it as gone.
    virtual void destroyShared() {
        if (count_ != nullptr && *count_ > 1) {
            destroy();
            *count_ = 1 - *count_;
            object_ = nullptr;
            count_ = nullptr;
        } else {
            release();
        }
    }
    virtual bool equals(const SmartPointer& other) const { return object_ == other.object_; }

    void release() {
        if (object_ == nullptr || count_ == nullptr) {
            object_ = nullptr;
            count_ = nullptr;
            return;
        }
        if (*count_ < 0) {
            if (++*count_ == 0)
                delete count_;
        } else if (--*count_ == 0) {
            destroy();
            delete count_;
        }
        object_ = nullptr;
        count_ = nullptr;
    }

    T* get() const { return isNull() ? nullptr : object_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    void share() {
        if (count_ != nullptr)
            *count_ += *count_ < 0 ? -1 : 1;
    }
    void destroy() {
        try {
            delete object_;
        } catch (...) {
            // A holder that lets go must not fail on the object's way out.
        }
    }

    T* object_;
    int* count_;
};

} // namespace Zarvel

#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// A volume stored as one heap page per z slice, so each slice can go to the graphics card in one
// call. Every page starts zero-filled. Pages that could not be allocated are left null and
// isAllocated() says so; callers check it before writing. A reader that holds the whole volume in
// one block already can lend it instead: the pages are then its slices, and no copy is made.
template <typename T>
class PagedVolume
{
    // Pages come zeroed from calloc, which skips the clearing where the system hands out fresh
    // zero pages; that needs a type without construction.
    static_assert(std::is_trivial<T>::value, "PagedVolume holds plain values");

public:
    PagedVolume(uint64_t width, uint64_t height, uint64_t depth)
        : width(width)
        , height(height)
        , depth(depth)
    {
        pages = new (std::nothrow) T*[depth]();
        if (!pages) {
            complete = false;
            return;
        }
        for (uint64_t i = 0; i < depth; ++i) {
            pages[i] = static_cast<T*>(std::calloc(width * height, sizeof(T)));
            if (!pages[i]) {
                complete = false;
                return;
            }
        }
    }

    // The pages are the z slices of block (width × height × depth values), which the volume
    // shares with whoever else holds it.
    PagedVolume(uint64_t width, uint64_t height, uint64_t depth, std::shared_ptr<T[]> block)
        : block(std::move(block))
        , width(width)
        , height(height)
        , depth(depth)
    {
        pages = new (std::nothrow) T*[depth]();
        if (!pages || !this->block) {
            complete = false;
            return;
        }
        for (uint64_t i = 0; i < depth; ++i)
            pages[i] = this->block.get() + i * width * height;
    }

    ~PagedVolume()
    {
        if (!pages)
            return;
        if (!block)
            for (uint64_t i = 0; i < depth; ++i)
                std::free(pages[i]);
        delete[] pages;
    }

    PagedVolume(const PagedVolume&) = delete;
    PagedVolume& operator=(const PagedVolume&) = delete;

    bool isAllocated() const { return complete; }

    T getValue(uint64_t x, uint64_t y, uint64_t z) const { return pages[z][x + y * width]; }
    void setValue(T value, uint64_t x, uint64_t y, uint64_t z) { pages[z][x + y * width] = value; }
    T* getPage(uint64_t i) const { return pages[i]; }
    T** getPages() const { return pages; }
    uint64_t getDepth() const { return depth; }
    uint64_t getPageSize() const { return width * height; }

private:
    T** pages = nullptr;
    // Set when the pages are the slices of one shared block rather than pages of their own.
    std::shared_ptr<T[]> block;
    uint64_t width;
    uint64_t height;
    uint64_t depth;
    bool complete = true;
};

#pragma once
// A file outside every folder: the layer check must ask for its place.

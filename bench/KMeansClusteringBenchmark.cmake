# The plain k-means shaders the clustering benchmark measures the library's against.
target_sources(KMeansClusteringBenchmark PRIVATE ${CMAKE_CURRENT_LIST_DIR}/kmeans/plainkmeans.qrc)

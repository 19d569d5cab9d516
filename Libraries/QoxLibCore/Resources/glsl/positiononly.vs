attribute vec3 POSITION;
uniform mat4 g_mWorldViewProjection;
void main() { gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0); }

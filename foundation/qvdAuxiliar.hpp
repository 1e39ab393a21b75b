// Helpers of the legacy string XML writer and position-based reader: the escaping text
// filter, Boolean CPF/CNPJ checks and a positional substring search.
//
// They live in their own namespace because the document-model helpers of the same names
// (FiltrarTextoXML in VexaXmlBase, ValidarCPF/ValidarCNPJ in VexaValidador) behave
// differently: this filter escapes the XML characters, and these checks answer yes or no.
#pragma once

#include <string>
#include <string_view>

namespace vexa::qvdAuxiliar {

// Accents removed (with RetirarAcentos), the text narrowed to Windows-1252 and XML-escaped
// ('&', '<', '>', '"', '\''), runs of blanks collapsed (with RetirarEspacos), line breaks
// replaced by QuebraLinha (with SubstituirQuebrasLinha), then trimmed.
std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos = true,
                            bool SubstituirQuebrasLinha = true, std::string_view QuebraLinha = "");
// True exactly when the document validator has nothing to say about the number.
bool ValidarCNPJ(std::string_view Numero);
bool ValidarCPF(std::string_view Numero);
// Not empty and digits only.
bool ValidarNumeros(std::string_view Texto);
// 1-based position of the first exact occurrence of SubStr in S at or after Offset; 0 when none.
int RetornarPosEx(std::string_view SubStr, std::string_view S, int Offset = 1);

}  // namespace vexa::qvdAuxiliar

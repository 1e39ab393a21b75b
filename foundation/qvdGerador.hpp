// The older string-based XML writer: builds an XML document as one text, group tag by
// group tag and field by field. Each field is converted by its field type, checked
// against its size bounds and occurrence rule, and every problem becomes a formatted
// alert line in ListaDeAlertas; field problems never raise. Beside the XML it can fill a
// TXT export from a record layout (LayoutArquivoTXT; nothing is done while it is empty).
//
// Occurrence rule of a field: below 0 the field is skipped; 0 optional (written only
// with a value); 1 mandatory (written even when empty, as an empty element); above 1
// written only with a value, without the mandatory-value alert.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

enum TqvdFormatoGravacao : uint8_t { fgXML, fgTXT };

class TGeradorOpcoes {
public:
  bool SomenteValidar = false;          // check and record alerts, write nothing
  bool RetirarEspacos = true;           // collapse runs of blanks in field text
  bool RetirarAcentos = true;           // remove accents from field text
  bool IdentarXML = false;              // one line per tag, indented
  int32_t TamanhoIdentacao = 3;         // blanks per level
  bool SuprimirDecimais = false;        // whole decimal values without a decimal part
  bool TagVaziaNoFormatoResumido = true;  // empty mandatory element as "<tag/>"
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  char DecimalChar = '.';
  std::string QuebraLinha;              // what a line break inside field text becomes

private:
  friend class TGerador;
  int32_t FNivelIdentacao = 0;
};

class TGerador {
public:
  std::string ArquivoFormatoXML;
  std::string ArquivoFormatoTXT;
  std::string IDNivel;
  std::vector<std::string> ListaDeAlertas;
  std::vector<std::string> LayoutArquivoTXT;
  TGeradorOpcoes Opcoes;
  std::string Prefixo;

  // One group tag; a leading "/" closes the group. The tag may carry attributes.
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
  // One field element.
  void wCampo(TVexaTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
              int16_t ocorrencias, const TVexaVariant& valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  // "CPF" for 1 to 11 digits, else "CNPJ".
  void wCampoCNPJCPF(std::string_view id1, std::string_view id2, std::string_view CNPJCPF, bool obrigatorio = true,
                     bool PreencheZeros = true);
  // A Brazilian "CNPJ" (cPais 1058), else an empty mandatory element.
  void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int32_t cPais = 1058, bool obrigatorio = true);
  void wCampoCPF(std::string_view ID, std::string_view CPF, int32_t cPais = 1058, bool obrigatorio = true);
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);
  void wTexto(std::string_view Texto);

  // TXT export steps.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  void gtAjustarRegistros(std::string_view ID);

  // Writes the XML or TXT text in Windows-1252 followed by CR LF; file errors raise.
  bool SalvarArquivo(const std::string& CaminhoArquivo, TqvdFormatoGravacao FormatoGravacao = fgXML);

private:
  std::string FTagNivel;
};

}  // namespace vexa

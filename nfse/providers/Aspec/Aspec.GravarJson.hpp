// RPS writer of the Aspec layout: the invoice as a JSON array holding one flat object
// with camel-case keys, every key always written in the layout's order (empty texts
// and zeros included); the text is left as the only line of ConteudoTxt and the XML
// document stays empty. No alert is recorded.
//
// "rpsNumero" and "codIBGE" are JSON integers: an RPS number or municipality code that
// is no whole number raises EConvertError (the provider checks the RPS number before
// anything is built). The taker's phone goes split on its digits (see Telefone).
//
// GerarIni writes the family's own INI form: the NFS-e sections for any kind but an
// RPS, the RPS sections for an RPS; amounts and dates in the library's fixed profile.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TVexaJSONObject;

class TNFSeW_Aspec : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  void Configuracao() override;
  // "[" + the object of GerarDadosNota + "]" in ConteudoTxt (one line); true.
  // EVexaNFSeException without an invoice.
  bool GerarXml() override;

  std::unique_ptr<TVexaJSONObject> GerarDadosNota();
  std::unique_ptr<TVexaJSONObject> GerarPaisLocalPrestacaoServico();
  std::unique_ptr<TVexaJSONObject> GerarLocalPrestacaoServico();
  std::unique_ptr<TVexaJSONObject> GerarServicos();

  // The area code and the number of a phone text, from its digits: a leading "0"
  // (trunk prefix) dropped, the first two digits the area code, the rest the number.
  // A text of up to 9 digits (no area code) is all number.
  static std::pair<std::string, std::string> Telefone(std::string_view ATelefone);

  std::string GerarIni() override;
  void GerarIniNfse(TMemIniFile& AINIRec);
  void GerarIniRps(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec);
  void GerarINIInformacoesCancelamento(TMemIniFile& AINIRec);
  void GerarINIDadosPrestador(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoPrestador(TMemIniFile& AINIRec);
  void GerarINIDadosTomador(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoRps(TMemIniFile& AINIRec);
  void GerarINIDadosServico(TMemIniFile& AINIRec);
  void GerarINIDadosValores(TMemIniFile& AINIRec);
};

}  // namespace vexa

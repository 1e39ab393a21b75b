// Reader of the Conam family.
//
// XML: the kind is told by the root element. A root "Reg20Item" is an RPS in the
// writer's layout (TNFSeW_Conam), read back field by field; any other root (the
// provider wraps each record of a batch-query answer in "Reg20") is an NFS-e, read from
// its "Reg20Item" child, else its "CompNfse" child. The answer record carries the
// amount of the services in "VlNFS" (ValorServicos, as the RPS sends it); the net amount
// (ValoresNfse.ValorLiquidoNfse) is that less the withheld ISS ("VlIssRet"), kept in
// ValorIssRetido, and the ISS due (ValorIss) is then 0. Dates of the answers are
// day/month/year ("DtHrGerNf" with the time; one that does not read leaves the zero
// date); a date that is present but does not read raises EConvertError. The
// provider's line-break text in the descriptions comes back as CR LF.
//
// INI: the family's short form (TNFSeW_Conam::GerarIni): "TipoXML" of
// IdentificacaoNFSe exactly "NFSE" is an NFS-e, anything else an RPS. Amounts accept '.'
// or ',' (the last mark is the decimal one), in every section; dates are read in the
// library's fixed profile and only when the key holds something. The e-mail list is
// Email1, Email2, ... up to the first section whose emailCC is missing, empty or "FIM".
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_Conam : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe and sets tpXML; true. Raises vexa::Exception "Arquivo xml
  // não carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root; text that is no XML raises from the XML layer.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "Reg20Item".
  void Configuracao() override;
  // Reads the INI text (or the file ArquivoIni) into NFSe; true. A
  // LogradouLocalPrestacaoServico other than "1" or "2" raises EVexaException.
  bool LerIni() override;
  bool LerIniRps(TMemIniFile& AINIRec) override;

  // ---- Steps
  void LerXmlNfse(const TVexaXmlNode* ARaiz);
  void LerXmlRps(const TVexaXmlNode* ARaiz);
  // The "Reg30" withholdings of a record; RetencoesFederais := their sum.
  void LerReg30(const TVexaXmlNode* ARegistro);

  void LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerINIDadosServico(const TMemIniFile& AINIRec);
  void LerINIDadosValores(const TMemIniFile& AINIRec);
  void LerINIDadosTomador(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec);
  void LerINIListaEmail(const TMemIniFile& AINIRec);
  void LerINIValoresNFSe(const TMemIniFile& AINIRec);

protected:
  bool LerIniNfse(TMemIniFile& AINIRec) override;

private:
  // RetencoesFederais and ValorTotalNotaFiscal from the values read.
  void Totalizar();
};

}  // namespace vexa

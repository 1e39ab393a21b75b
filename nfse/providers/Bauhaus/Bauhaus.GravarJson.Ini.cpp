// Part of the unit Bauhaus.GravarJson: the INI form of a Bauhaus invoice.
//
// Value forms: texts on one line (a line break becomes the family's break text, see
// TNFSeWClass::TextoIni) without blanks at their ends, amounts and dates in the
// library's fixed Brazilian profile (an absent date is written empty), codes through
// the provider's conversions and the model's.

#include "Bauhaus.GravarJson.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"

namespace vexa {

std::string TNFSeW_Bauhaus::GerarIni() {
  // The result is dropped: the call stands here for its check, so that a missing provider raises
  // before any section is written.
  ProvedorIni();
  const TNFSe& n = NFSeIni();
  TMemIniFile ini;
  if (n.tpXML == txmlRPS)
    GerarIniRps(ini);
  else
    GerarIniNfse(ini);
  return TextoDoIni(ini);
}

// The order of the calls is the order of the sections in the text.
void TNFSeW_Bauhaus::GerarIniRps(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIIdentificacaoPrestador(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
}

// The RPS form's sections without Prestador. The two lists are separate, so a section meant for
// both forms has to be added to each.
void TNFSeW_Bauhaus::GerarIniNfse(TMemIniFile& AINIRec) {
  GerarINIIdentificacaoNFSe(AINIRec);
  GerarINIDadosTomador(AINIRec);
  GerarINIIdentificacaoRps(AINIRec);
  GerarINIDadosServico(AINIRec);
  GerarINIDadosValores(AINIRec);
}

// A tpXML other than txmlRPS counts as an NFS-e, the same split as in GerarIni, so the TipoXML
// written agrees with the form chosen there.
void TNFSeW_Bauhaus::GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni s(*this, AINIRec, "IdentificacaoNFSe");
  s.Texto("TipoXML", n.tpXML == txmlRPS ? "RPS" : "NFSE");
  // The condition governs the whole chain down to StatusNFSe, which is a single statement;
  // ValorCredito after it is written in both forms.
  if (n.tpXML != txmlRPS)
    s.TextoAparado("Numero", n.Numero)
        .TextoAparado("CodigoVerificacao", n.CodigoVerificacao)
        .TextoAparado("Link", n.Link)
        .Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse));
  s.Valor("ValorCredito", n.ValorCredito);
}

// The registration keeps its punctuation here, while GerarPrestador reduces it to digits:
// "12.345-6" stays as it is in the INI text and becomes "123456" in the JSON.
void TNFSeW_Bauhaus::GerarINIIdentificacaoPrestador(TMemIniFile& AINIRec) {
  TSecaoIni(*this, AINIRec, "Prestador")
      .TextoAparado("InscricaoMunicipal", NFSeIni().Prestador.IdentificacaoPrestador.InscricaoMunicipal);
}

// Tipo is the invoice's own field put through the provider's conversion, not the kind derived from
// the document as in GerarTomador, so the two outputs can differ for the same taker. CEP and
// municipality stay texts, which keeps a hyphen or leading zero that the JSON integers lose.
void TNFSeW_Bauhaus::GerarINIDadosTomador(TMemIniFile& AINIRec) {
  const TDadosTomador& t = NFSeIni().Tomador;
  TSecaoIni(*this, AINIRec, "Tomador")
      .Texto("Tipo", ProvedorIni().TipoPessoaToStr(t.IdentificacaoTomador.Tipo))
      .TextoAparado("CNPJCPF", t.IdentificacaoTomador.CpfCnpj)
      .TextoAparado("RazaoSocial", t.RazaoSocial)
      .TextoAparado("Logradouro", t.Endereco.Endereco)
      .TextoAparado("Numero", t.Endereco.Numero)
      .TextoAparado("Complemento", t.Endereco.Complemento)
      .TextoAparado("Bairro", t.Endereco.Bairro)
      .TextoAparado("CodigoMunicipio", t.Endereco.CodigoMunicipio)
      .TextoAparado("CEP", t.Endereco.CEP)
      .TextoAparado("Telefone", t.Contato.Telefone)
      .TextoAparado("Email", t.Contato.Email);
}

// NaturezaOperacao and OutrasInformacoes sit in this section, although the JSON form has them
// directly under DadosNota, the latter as "Observacoes". The date goes out with its time, where
// the JSON has the day alone.
void TNFSeW_Bauhaus::GerarINIIdentificacaoRps(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  TSecaoIni(*this, AINIRec, "IdentificacaoRps")
      .Texto("NaturezaOperacao", NaturezaOperacaoToStr(n.NaturezaOperacao))
      .TextoAparado("OutrasInformacoes", n.OutrasInformacoes)
      .TextoAparado("Numero", n.IdentificacaoRps.Numero)
      .TextoAparado("Serie", n.IdentificacaoRps.Serie)
      .DataHoraOuVazio("DataEmissaoRps", n.DataEmissaoRps);
}

// The short form carries three codes only; the descriptions, quantities and unit prices of the
// service items go out in the JSON alone.
void TNFSeW_Bauhaus::GerarINIDadosServico(TMemIniFile& AINIRec) {
  const TDadosServico& sv = NFSeIni().Servico;
  TSecaoIni(*this, AINIRec, "Servico")
      .TextoAparado("CodigoMunicipio", sv.CodigoMunicipio)
      .TextoAparado("CodigoCnae", sv.CodigoCnae)
      .TextoAparado("CodigoTributacaoMunicipio", sv.CodigoTributacaoMunicipio);
}

// Amounts are copied as the invoice holds them; nothing is recalculated or checked against the
// rest. ISSRetido keeps the provider's code for each state, where GerarDadosNota reduces it to "S"
// or "N".
void TNFSeW_Bauhaus::GerarINIDadosValores(TMemIniFile& AINIRec) {
  const TValores& v = NFSeIni().Servico.Valores;
  TSecaoIni(*this, AINIRec, "Valores")
      .Texto("ISSRetido", ProvedorIni().SituacaoTributariaToStr(v.IssRetido))
      .Valor("ValorServicos", v.ValorServicos)
      .Valor("ValorDeducoes", v.ValorDeducoes)
      .Valor("ValorPis", v.ValorPis)
      .Valor("ValorCofins", v.ValorCofins)
      .Valor("ValorInss", v.ValorInss)
      .Valor("ValorIr", v.ValorIr)
      .Valor("ValorCsll", v.ValorCsll)
      .Valor("OutrasRetencoes", v.OutrasRetencoes)
      .Valor("DescontoCondicionado", v.DescontoCondicionado)
      .Valor("DescontoIncondicionado", v.DescontoIncondicionado)
      .Valor("Aliquota", v.Aliquota)
      .Valor("BaseCalculo", v.BaseCalculo)
      .Valor("ValorIss", v.ValorIss)
      .Valor("ValorTotalTributos", v.ValorTotalTributos)
      .Valor("ValorLiquidoNfse", v.ValorLiquidoNfse);
}

}  // namespace vexa

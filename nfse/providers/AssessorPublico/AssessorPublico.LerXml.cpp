#include "AssessorPublico.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The pattern of the dates and times the service writes.
constexpr const char* kFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

bool TemDigito(const std::string& ATexto) { return !OnlyNumber(ATexto).empty(); }

// A street: its kind ("Rua") and name joined by one blank; either alone when the other
// is empty.
std::string Logradouro(const std::string& APrefixo, const std::string& ANome) {
  if (APrefixo.empty()) return ANome;
  if (ANome.empty()) return APrefixo;
  return APrefixo + " " + ANome;
}

}  // namespace

TVexaXmlNode* TNFSeR_AssessorPublico::ElementoNota(TVexaXmlNode* ARaiz) {
  if (TVexaXmlNode* nota = Filho(ARaiz, "NOTA")) return nota;
  if (TVexaXmlNode* nota = Filho(Filho(ARaiz, "NOTAS"), "NOTA")) return nota;
  return ARaiz;
}

bool TNFSeR_AssessorPublico::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_AssessorPublico.LerXml: NFSe ou provedor não informado");
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);

  const TDocumentoLido lido(*this);
  TVexaXmlNode* nota = ElementoNota(Document().Root());
  // An observation that mentions "RPS" does not make an RPS an NFS-e: the elements do.
  tpXML = Filho(nota, "COD") || Filho(nota, "PRESTCPFCNPJ") ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(nota);
  else
    LerXmlRps(nota);
  return true;
}

// ---------------------------------------------------------------------------------------
// NFS-e

void TNFSeR_AssessorPublico::LerInformacoesCancelamento(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  std::string data = LerStr(ANota, "DATACANCEL");
  const std::string hora = LerStr(ANota, "HORACANCEL");
  if (TemDigito(data) && TemDigito(hora)) data += " " + hora;
  if (TemDigito(data)) f.NfseCancelamento.DataHora = StringToDateTime(data, kFormatoDataHora);
  f.MotivoCancelamento = LerStr(ANota, "MOTIVOCANCEL");
  f.JustificativaCancelamento = LerStr(ANota, "JUSTCANCEL");
  f.NfseCancelamento.Sucesso = f.NfseCancelamento.DataHora > 0 || !Trim(f.MotivoCancelamento).empty() ||
                               !Trim(f.JustificativaCancelamento).empty();
  if (f.NfseCancelamento.Sucesso) f.SituacaoNfse = snCancelado;
}

void TNFSeR_AssessorPublico::LerXmlNfse(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  LerInformacoesCancelamento(ANota);

  f.Link = FastStringReplace(LerStr(ANota, "LINK"), "&amp;", "&", rfReplaceAll);
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.Numero = LerStr(ANota, "COD");
  f.InfID.ID = f.Numero;
  f.Situacao = LerInt(ANota, "SITCOD");
  f.IdentificacaoRps.Numero = LerStr(ANota, "SEQUENCIA");
  f.CodigoVerificacao = LerStr(ANota, "RPS");
  const int mes = LerInt(ANota, "MESCOMP");
  const int ano = LerInt(ANota, "ANOCOMP");
  TDateTime competencia = 0;
  if (mes > 0 && ano > 0 && TryEncodeDate(ano, mes, 1, competencia)) f.Competencia = competencia;

  std::string emissao = LerStr(ANota, "DATA");
  const std::string hora = LerStr(ANota, "HORA");
  if (TemDigito(hora)) emissao += " " + hora;
  if (TemDigito(emissao)) f.DataEmissao = StringToDateTime(emissao, kFormatoDataHora);

  f.OptanteSimplesNacional = LerStr(ANota, "PRESTSUPERSIMP") == "S" ? snSim : snNao;
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANota, "OBSSERVICO"));

  auto& s = f.Servico;
  auto& v = s.Valores;
  s.ItemListaServico = LerStr(ANota, "ATIVCOD");
  s.xItemListaServico = LerStr(ANota, "ATIVDESC");
  const std::string municipio = LerStr(ANota, "TOMMUNICIPIOCOD");
  s.CodigoMunicipio = municipio;
  s.MunicipioIncidencia = StrToIntDef(municipio, 0);
  f.Tomador.Endereco.CodigoMunicipio = municipio;
  const std::string retido = LerStr(ANota, "RETIDO");
  if (retido == "N") v.IssRetido = stNormal;
  if (retido == "S") v.IssRetido = stRetencao;
  v.BaseCalculo = LerDec(ANota, "BASECALC");
  v.ValorServicos = LerDec(ANota, "VALORTOTALSERVICOS");
  v.ValorIss = LerDec(ANota, "IMPOSTO");
  v.ValorDeducoes = LerDec(ANota, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(ANota, "RETENCAO");
  v.ValorIssRetido = v.valorOutrasRetencoes;
  v.ValorPis = LerDec(ANota, "PIS");
  v.ValorCofins = LerDec(ANota, "COFINS");
  v.ValorInss = LerDec(ANota, "INSS");
  v.ValorIr = LerDec(ANota, "IR");
  v.ValorCsll = LerDec(ANota, "CSLL");
  v.OutrasRetencoes = 0;
  for (const char* tag : {"ICMS", "IOF", "CIDE", "OUTROSTRIBUTOS", "OUTRASRETENCOES", "IPI"})
    v.OutrasRetencoes += LerDec(ANota, tag);
  v.Aliquota = LerDec(ANota, "ALIQUOTA", tcDe4);

  auto& p = f.Prestador;
  p.RazaoSocial = LerStr(ANota, "PRESTNOMERAZAO");
  p.NomeFantasia = p.RazaoSocial;
  p.IdentificacaoPrestador.CpfCnpj = LerStr(ANota, "PRESTCPFCNPJ");
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANota, "PRESTINSCRICAOMUN");
  LerEndereco(ANota, "PREST", p.Endereco);
  p.Endereco.CodigoMunicipio = LerStr(ANota, "PRESTMUNICIPIOCOD");

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(ANota, "TOMNOMERAZAO");
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANota, "TOMCPFCNPJ");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANota, "TOMINSCRICAOMUN");
  LerEndereco(ANota, "TOM", t.Endereco);

  LerServicos(ANota, true);

  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.ValorLiquidoNfse =
      v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado + v.ValorIssRetido);
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

void TNFSeR_AssessorPublico::LerEndereco(TVexaXmlNode* ANota, const std::string& AParte, TEndereco& AEndereco) {
  auto ler = [&](const char* Nome) { return LerStr(ANota, (AParte + Nome).c_str()); };
  AEndereco.Endereco = Logradouro(ler("PREFIXODESC"), ler("LOGDESC"));
  AEndereco.Numero = ler("NUMERO");
  AEndereco.Bairro = ler("BAIRRODESC");
  AEndereco.xMunicipio = ler("MUNICIPIODESC");
  AEndereco.UF = ler("MUNICIPIOUF");
  AEndereco.CEP = ler("CEP");
}

// ---------------------------------------------------------------------------------------
// RPS

void TNFSeR_AssessorPublico::LerXmlRps(TVexaXmlNode* ANota) {
  TNFSe& f = *NFSe;
  f.NumeroLote = LerStr(ANota, "LOTE");
  f.IdentificacaoRps.Numero = LerStr(ANota, "SEQUENCIA");
  f.DataEmissao =
      StringToDateTimeDef(Trim(LerStr(ANota, "DATAEMISSAO") + " " + LerStr(ANota, "HORAEMISSAO")), 0, kFormatoDataHora);

  auto& s = f.Servico;
  auto& v = s.Valores;
  s.LocalPrestacao = LerStr(ANota, "LOCAL") == "D" ? lpMunicipio : lpForaMunicipio;
  s.UFPrestacao = LerStr(ANota, "UFFORA");
  s.MunicipioIncidencia = LerInt(ANota, "MUNICIPIOFORA");
  f.Situacao = LerInt(ANota, "SITUACAO");
  s.CodigoCnae = LerStr(ANota, "ATIVIDADE");
  s.Discriminacao = RestaurarQuebras(LerStr(ANota, "OBSERVACAO"));
  v.IssRetido = LerStr(ANota, "RETIDO") == "S" ? stRetencao : stNormal;
  v.Aliquota = LerDec(ANota, "ALIQUOTAAPLICADA");
  v.ValorDeducoes = LerDec(ANota, "DEDUCAO");
  v.valorOutrasRetencoes = LerDec(ANota, "IMPOSTO");
  v.ValorIssRetido = LerDec(ANota, "RETENCAO");
  v.ValorPis = LerDec(ANota, "PIS");
  v.ValorCofins = LerDec(ANota, "COFINS");
  v.ValorInss = LerDec(ANota, "INSS");
  v.ValorIr = LerDec(ANota, "IR");
  v.ValorCsll = LerDec(ANota, "CSLL");

  auto& t = f.Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANota, "CPFCNPJ");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANota, "RGIE");
  t.RazaoSocial = LerStr(ANota, "NOMERAZAO");
  t.NomeFantasia = LerStr(ANota, "NOMEFANTASIA");
  t.Endereco.CodigoMunicipio = LerStr(ANota, "MUNICIPIO");
  t.Endereco.Bairro = LerStr(ANota, "BAIRRO");
  t.Endereco.CEP = LerStr(ANota, "CEP");
  t.Endereco.TipoLogradouro = LerStr(ANota, "PREFIXO");
  t.Endereco.Endereco = LerStr(ANota, "LOGRADOURO");
  t.Endereco.Complemento = LerStr(ANota, "COMPLEMENTO");
  t.Endereco.Numero = LerStr(ANota, "NUMERO");
  t.Contato.Email = LerStr(ANota, "EMAIL");
  f.Vencimento = LerData(ANota, "DATAVENCIMENTO", tcDatVcto);

  LerServicos(ANota, false);
}

// ---------------------------------------------------------------------------------------
// Services

void TNFSeR_AssessorPublico::LerServicos(TVexaXmlNode* ANota, bool ANfse) {
  TVexaXmlNode* servicos = Filho(ANota, "SERVICOS");
  if (!servicos) return;
  auto& itens = NFSe->Servico.ItemServico;
  itens.Clear();
  for (TVexaXmlNode* servico : servicos->Childrens().FindAllAnyNs("SERVICO")) {
    auto& it = *itens.New();
    it.Descricao = RestaurarQuebras(LerStr(servico, "DESCRICAO"));
    it.DescontoIncondicionado = LerDec(servico, "DESCONTO");
    if (ANfse) {
      it.CodServ = LerStr(servico, "CODIGO");
      it.Quantidade = LerDec(servico, "QUANTIDADE");
      it.ValorUnitario = LerDec(servico, "VALOR");
      it.Tributavel = snSim;
    } else {
      it.ValorUnitario = LerDec(servico, "VALORUNIT");
      it.Quantidade = LerDec(servico, "QUANTIDADE", tcDe4);
    }
    it.ValorTotal = it.Quantidade * it.ValorUnitario;
  }
}

}  // namespace vexa

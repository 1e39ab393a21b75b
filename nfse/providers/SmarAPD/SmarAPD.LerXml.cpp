#include "SmarAPD.LerXml.hpp"

#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

using abrasf::Filho;
using abrasf::Texto;

// A decimal child (tcDe2 unless told otherwise); 0 when absent.
double Numero(TVexaXmlNode* ANode, std::string_view Nome, TVexaTipoCampo Tipo = tcDe2) {
  return ObterConteudoTag(abrasf::Filho(ANode, Nome), Tipo).AsFloat();
}

// A "DD/MM/YYYY" date child; 0 when absent.
TDateTime Data(TVexaXmlNode* ANode, std::string_view Nome) { return abrasf::Data(ANode, Nome, tcDatVcto); }

TVexaXmlNodeArray Filhos(TVexaXmlNode* ANode, std::string_view Nome) {
  return ANode ? ANode->Childrens().FindAllAnyNs(Nome) : TVexaXmlNodeArray{};
}

// The reference month as the writer gives it ("MMYYYY", day 1 of the month); a full
// "DD/MM/YYYY" date is taken as it is. Anything else reads as no date.
TDateTime MesDeReferencia(const std::string& ATexto) {
  const std::string s = Trim(ATexto);
  TDateTime r = 0;
  if (s.size() == 6 && OnlyNumber(s) == s) {
    if (!TryEncodeDate(static_cast<int>(StrToIntDef(s.substr(2), 0)), static_cast<int>(StrToIntDef(s.substr(0, 2), 0)),
                       1, r))
      return 0;
    return r;
  }
  return StringToDateTimeDef(s, 0, "DD/MM/YYYY");
}

}  // namespace

std::string TNFSeR_SmarAPD::ComQuebrasDeLinha(const std::string& ATexto) const {
  if (FQuebraDeLinha.empty()) return ATexto;
  return FastStringReplace(ATexto, FQuebraDeLinha, "\r\n", rfReplaceAll);
}

bool TNFSeR_SmarAPD::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_SmarAPD.LerXml: NFSe ou provedor não informado");
  FQuebraDeLinha = FPAOwner()->GetConfigGeral().QuebradeLinha;
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);

  Document().Clear();
  Document().LoadFromXml(Arquivo);
  tpXML = Arquivo.find("nfdok") != std::string::npos ? txmlNFSe : txmlRPS;
  TVexaXmlNode* raiz = Document().Root();
  if (!raiz) throw Exception("Arquivo xml vazio.");
  NFSe->tpXML = tpXML;
  const bool lido = tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
  Document().Clear();
  return lido;
}

// ---------------------------------------------------------------------------------------
// RPS

bool TNFSeR_SmarAPD::LerXmlRps(TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  bool ok = false;
  f.IdentificacaoRps.Serie = Texto(ANode, "codseriedocumento");
  f.IdentificacaoRps.Numero = Texto(ANode, "numerort");
  f.DataEmissaoRps = Data(ANode, "dataemissaort");
  f.Competencia = MesDeReferencia(Texto(ANode, "fatorgerador"));
  // The NFS-e number when the document carries one, so that writing it again gives
  // the same document.
  const std::string numero = Texto(ANode, "numeronfd");
  if (StrToInt64Def(numero, 0) > 0) f.Numero = numero;
  f.NaturezaOperacao = StrToNaturezaOperacao(ok, Texto(ANode, "codnaturezaoperacao"));
  f.Prestador.IdentificacaoPrestador.InscricaoMunicipal = Texto(ANode, "inscricaomunicipalemissor");
  f.DataEmissao = Data(ANode, "dataemissao");

  auto& t = f.Tomador;
  t.RazaoSocial = Texto(ANode, "razaotomador");
  t.NomeFantasia = Texto(ANode, "nomefantasiatomador");
  t.IdentificacaoTomador.CpfCnpj = Texto(ANode, "cpfcnpjtomador");
  t.IdentificacaoTomador.InscricaoEstadual = Texto(ANode, "inscricaoestadualtomador");
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(ANode, "inscricaomunicipaltomador");
  t.Endereco.CodigoMunicipio = Texto(ANode, "tppessoa") == "O" ? "9999999" : "0";
  t.Endereco.Endereco = Texto(ANode, "enderecotomador");
  t.Endereco.Numero = Texto(ANode, "numeroendereco");
  t.Endereco.xMunicipio = Texto(ANode, "cidadetomador");
  t.Endereco.UF = Texto(ANode, "estadotomador");
  t.Endereco.xPais = Texto(ANode, "paistomador");
  t.Endereco.CEP = Texto(ANode, "ceptomador");
  t.Endereco.Bairro = Texto(ANode, "bairrotomador");
  t.Contato.Telefone = Texto(ANode, "fonetomador");
  t.Contato.Email = Texto(ANode, "emailtomador");
  f.OutrasInformacoes = ComQuebrasDeLinha(Texto(ANode, "observacao"));

  LerFaturas(abrasf::Filho(ANode, "tbfatura"));
  LerServicos(abrasf::Filho(ANode, "tbservico"));

  f.Transportadora.xNomeTrans = Texto(ANode, "razaotransportadora");
  f.Transportadora.xCpfCnpjTrans = Texto(ANode, "cpfcnpjtransportadora");
  f.Transportadora.xEndTrans = Texto(ANode, "enderecotransportadora");

  auto& v = f.Servico.Valores;
  v.ValorPis = Numero(ANode, "pis");
  v.ValorCofins = Numero(ANode, "cofins");
  v.ValorCsll = Numero(ANode, "csll");
  v.ValorIr = Numero(ANode, "irrf");
  v.ValorInss = Numero(ANode, "inss");
  v.JustificativaDeducao = Texto(ANode, "descdeducoesconstrucao");
  v.ValorDeducoes = Numero(ANode, "totaldeducoesconstrucao");
  // The taxation flag, so that writing it again gives the same document.
  if (abrasf::Filho(ANode, "tributadonomunicipio"))
    f.TipoTributacaoRPS = Texto(ANode, "tributadonomunicipio") == "true" ? ttTribnoMun : ttTribforaMun;
  return true;
}

void TNFSeR_SmarAPD::LerFaturas(TVexaXmlNode* ANode) {
  if (!ANode) return;
  NFSe->CondicaoPagamento.Parcelas.Clear();
  for (TVexaXmlNode* fatura : Filhos(ANode, "fatura")) LerFatura(fatura);
}

void TNFSeR_SmarAPD::LerFatura(TVexaXmlNode* ANode) {
  auto& p = *NFSe->CondicaoPagamento.Parcelas.New();
  p.Parcela = Texto(ANode, "numfatura");
  p.DataVencimento = Data(ANode, "vencimentofatura");
  p.Valor = Numero(ANode, "valorfatura");
}

void TNFSeR_SmarAPD::LerServicos(TVexaXmlNode* ANode) {
  if (!ANode) return;
  NFSe->Servico.ItemServico.Clear();
  for (TVexaXmlNode* servico : Filhos(ANode, "servico")) LerServico(servico);
}

void TNFSeR_SmarAPD::LerServico(TVexaXmlNode* ANode) {
  auto& it = *NFSe->Servico.ItemServico.New();
  it.Quantidade = Numero(ANode, "quantidade");
  it.Descricao = ComQuebrasDeLinha(Texto(ANode, "descricao"));
  it.CodServ = Texto(ANode, "codatividade");
  it.ValorUnitario = Numero(ANode, "valorunitario");
  it.Aliquota = Numero(ANode, "aliquota");
  // The last service decides for the invoice.
  NFSe->Servico.Valores.IssRetido = Texto(ANode, "impostoretido") == "true" ? stRetencao : stNormal;
  it.ValorTotal = it.Quantidade * it.ValorUnitario;
}

// ---------------------------------------------------------------------------------------
// NFS-e

bool TNFSeR_SmarAPD::LerXmlNfse(TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  f.SituacaoNfse = snNormal;
  TVexaXmlNode* nfdok = abrasf::Filho(ANode, "nfdok");
  TVexaXmlNode* nota = abrasf::Filho(abrasf::Filho(nfdok ? nfdok : ANode, "NewDataSet"), "NOTA_FISCAL");
  if (!nota) return true;

  bool ok = false;
  f.Numero = Texto(nota, "NumeroNota");
  f.CodigoVerificacao = Texto(nota, "ChaveValidacao");
  f.DataEmissaoRps = abrasf::Data(nota, "DataEmissao", tcDat);
  f.Competencia = f.DataEmissaoRps;
  f.DataEmissao = f.DataEmissaoRps;
  f.dhRecebimento = f.DataEmissaoRps;
  f.NaturezaOperacao = StrToNaturezaOperacao(ok, Texto(nota, "NaturezaOperacao"));
  f.OutrasInformacoes = ComQuebrasDeLinha(Texto(nota, "Observacao"));
  f.MotivoCancelamento.clear();
  f.Intermediario.Identificacao.CpfCnpj.clear();
  if (Texto(nota, "SituacaoNf") == "Cancelada") {
    f.SituacaoNfse = snCancelado;
    f.NfseCancelamento.DataHora = f.DataEmissao;
  }
  f.IdentificacaoRps.Numero = Texto(nota, "NumeroRps");
  f.IdentificacaoRps.Tipo = trRPS;
  f.InfID.ID = OnlyNumber(f.Numero);

  LerTimbre(nota);
  f.Prestador.Contato.Email.clear();
  f.Prestador.Contato.Telefone = Texto(nota, "TelefoneTomador");

  auto& t = f.Tomador;
  t.RazaoSocial = Texto(nota, "ClienteNomeRazaoSocial");
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(nota, "ClienteInscricaoMunicipal");
  t.IdentificacaoTomador.CpfCnpj = Texto(nota, "ClienteCNPJCPF");
  t.Endereco.Endereco = Texto(nota, "ClienteEndereco");
  t.Endereco.Numero = Texto(nota, "ClienteNumeroLogradouro");
  t.Endereco.Bairro = Texto(nota, "ClienteBairro");
  t.Endereco.TipoLogradouro.clear();
  t.Endereco.Complemento.clear();
  t.Endereco.TipoBairro.clear();
  t.Endereco.CodigoMunicipio = "0";
  t.Endereco.xMunicipio = Texto(nota, "ClienteCidade");
  t.Endereco.UF = Texto(nota, "ClienteUF");
  t.Endereco.CEP = Texto(nota, "ClienteCEP");
  t.Contato.Email = Texto(nota, "ClienteEmail");
  t.Contato.Telefone = Texto(nota, "ClienteFone");

  auto& s = f.Servico;
  auto& v = s.Valores;
  s.CodigoCnae = Texto(nota, "CodigoAtividade");
  s.CodigoTributacaoMunicipio = s.CodigoCnae;
  s.CodigoMunicipio.clear();
  v.Aliquota = Numero(nota, "Aliquota", tcDe3);
  if (Texto(nota, "ImpostoRetido") == "true") {
    v.IssRetido = stRetencao;
    v.ValorIssRetido = Numero(nota, "ISSQNCliente");
  } else {
    v.IssRetido = stNormal;
  }
  v.ValorPis = Numero(nota, "Pis");
  v.ValorCofins = Numero(nota, "Cofins");
  v.ValorInss = Numero(nota, "Inss");
  v.ValorIr = Numero(nota, "Irrf");
  v.ValorCsll = Numero(nota, "Csll");
  v.AliquotaPis = 0;
  v.AliquotaCofins = 0;
  v.AliquotaInss = 0;
  v.AliquotaIr = 0;
  v.AliquotaCsll = 0;
  s.Discriminacao.clear();

  LerItens(nota);

  v.ValorIss = v.ValorServicos * v.Aliquota / 100;
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.ValorLiquidoNfse = v.ValorServicos - (v.ValorDeducoes + v.DescontoCondicionado + v.DescontoIncondicionado +
                                          v.ValorIssRetido + v.RetencoesFederais);
  v.BaseCalculo = v.ValorLiquidoNfse;
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  LerCampoLink();
  return true;
}

void TNFSeR_SmarAPD::LerTimbre(TVexaXmlNode* ANode) {
  auto& p = NFSe->Prestador;
  p.RazaoSocial = Texto(ANode, "TimbreContribuinteLinha1");

  // "street, number - district"
  const std::string linha2 = Texto(ANode, "TimbreContribuinteLinha2");
  const int virgula = Pos(",", linha2);
  const int hifen = Pos("-", linha2);
  p.Endereco.Endereco = Trim(Copy(linha2, 1, virgula - 1));
  p.Endereco.Numero = Trim(Copy(linha2, virgula + 1, hifen - virgula - 1));
  p.Endereco.Bairro = Trim(Copy(linha2, hifen + 1));
  p.Endereco.Complemento.clear();

  // "... - municipality - state"
  const std::string linha3 = Texto(ANode, "TimbreContribuinteLinha3");
  const std::string resto = Copy(linha3, Pos("-", linha3) + 1);
  const int hifenResto = Pos("-", resto);
  p.Endereco.xMunicipio = Trim(Copy(resto, 1, hifenResto - 1));
  p.Endereco.UF = Trim(Copy(resto, hifenResto + 1));

  // "Inscrição Municipal: <IM> CPF/CNPJ: <document>"; a line without "CPF/CNPJ:" gives
  // neither (the positions would point at the label's own text).
  const std::string linha4 = Texto(ANode, "TimbreContribuinteLinha4");
  const int p4 = Pos("CPF/CNPJ:", linha4);
  if (p4 > 0) {
    p.IdentificacaoPrestador.InscricaoMunicipal = Trim(Copy(linha4, 22, p4 - 23));
    p.IdentificacaoPrestador.CpfCnpj = Trim(Copy(linha4, p4 + 10));
  }
}

void TNFSeR_SmarAPD::LerItens(TVexaXmlNode* ANode) {
  auto& s = NFSe->Servico;
  auto& v = s.Valores;
  s.ItemServico.Clear();
  v.ValorServicos = 0;
  std::vector<std::string> descricoes;
  for (TVexaXmlNode* item : Filhos(ANode, "ITENS")) {
    auto& it = *s.ItemServico.New();
    it.Quantidade = Numero(item, "Quantidade");
    it.ItemListaServico = Texto(item, "CodigoAtividade");
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.Descricao = ComQuebrasDeLinha(Texto(item, "Servico"));
    it.ValorUnitario = Numero(item, "ValorUnitario");
    it.ValorTotal = Numero(item, "ValorTotal");
    it.Aliquota = Numero(item, "Aliquota");
    it.Tributavel = snSim;
    if (Texto(item, "ImpostoRetido") == "true") {
      v.IssRetido = stRetencao;
      v.ValorIssRetido = Numero(ANode, "ISSQNCliente");
    } else {
      v.IssRetido = stNormal;
    }
    v.Aliquota = it.Aliquota;
    v.ValorServicos += it.ValorTotal;
    descricoes.push_back(it.Descricao);
  }
  // One pass over the joined text, however many items there are.
  std::string discriminacao;
  for (size_t i = 0; i < descricoes.size(); ++i) {
    if (i > 0) discriminacao += FQuebraDeLinha;
    discriminacao += descricoes[i];
  }
  s.Discriminacao = ComQuebrasDeLinha(discriminacao);
}

}  // namespace vexa
